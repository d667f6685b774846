// The page side of desktop_window.cpp: it replaces the menu, is refused one, and reports both.
(function () {
  'use strict';
  const report = window.backend.Report;
  (async () => {
    // sample: page
    window.quorin.Events.On('quorin:menu', (id, checked) => { /* checked: check items only */ });
    window.quorin.Events.On('quorin:files-dropped', (...paths) => { /* one path each */ });
    await window.quorin.Menu.Set([
      { label: 'Edit', items: [
        { id: 'undo', label: 'Undo', accelerator: 'Ctrl+Z' },
        { type: 'separator' },
        { id: 'spell', label: 'Check spelling', type: 'check', checked: true },
      ] },
    ]);
    await report.Line('menu set');
    try {
      await window.quorin.Menu.Set([{ label: 'Edit', items: [{ label: 'Undo' }] }]);
    } catch (reason) {                    // the reason is a text; the bar stays as it was
      await report.Line('refused: ' + reason);
    }
    // end sample
    await report.Done();
  })();
})();
