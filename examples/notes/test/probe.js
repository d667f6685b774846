// Reports what the notes page shows (the notes, the status line, where its controls are) to the
// backend whenever it changes, so that the end-to-end test can follow the page while it clicks
// and types like a person.
(function () {
  'use strict';
  var last = '';
  function box(el) {
    var r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }
  function report() {
    var input = document.querySelector('input');
    if (!input) return;
    var state = {
      notes: Array.prototype.map.call(document.querySelectorAll('li'), function (li) {
        return li.firstChild.textContent;
      }),
      removes: Array.prototype.map.call(document.querySelectorAll('li button'), box),
      status: document.querySelector('.status').textContent,
      input: box(input),
      value: input.value,
      buttons: {}
    };
    ['add', 'attach', 'sort', 'clear', 'help'].forEach(function (name) {
      state.buttons[name] = box(document.querySelector('button.' + name));
    });
    var text = JSON.stringify(state);
    if (text === last) return;
    last = text;
    window.backend.Probe.Report(text);
  }
  new MutationObserver(report).observe(document.documentElement,
    { subtree: true, childList: true, characterData: true, attributes: true });
  document.addEventListener('input', report);
  setInterval(report, 250);
  report();
})();
