// The relay, in the framework's own script world, of the main frame only: no page script can
// reach this world, and the native handlers exist only here. It passes on what the page's
// channel hands it through events on the document: the texts of one turn in one message. Nothing
// passes once the page has relaxed its document's origin (domain_watch.js).
(function () {
  'use strict';
  var handler = window.webkit.messageHandlers.external;
  var batch = window.webkit.messageHandlers.externalbatch;
  var relaxed = documentRelaxed;
  document.addEventListener('quorin:post', function (event) {
    if (relaxed()) return;
    var detail = event.detail;
    if (typeof detail === 'string') {
      handler.postMessage(detail);
    } else if (detail && typeof detail.joined === 'string') {
      batch.postMessage(detail.joined);  // texts with NUL between them
    } else if (detail && detail.length === 1) {
      handler.postMessage(detail[0]);  // a value that crossed worlds; one that cannot is null
    }
  });
})();
