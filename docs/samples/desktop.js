// The page side of desktop.cpp: the clipboard both ways, and a message that the backend tells the
// desktop of. It runs once window.backend is filled, as every application script.
(async function () {
  'use strict';
  const report = window.backend.Report;
  // sample: page
  await window.quorin.Clipboard.SetText('Grüße, 世界');
  await report.Line('clipboard: ' + await window.quorin.Clipboard.Text());
  // The page hears the desktop's events too.
  window.quorin.Events.On('quorin:notification:action', (id, action) => console.log(id, action));
  // Rejects with the service's error on a desktop without notifications.
  await window.backend.Inbox.Arrived('Ada').catch((error) => console.log(error));
  // end sample
  await report.Done();
})();
