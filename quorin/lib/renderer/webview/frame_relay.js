// The relay of a frame whose origin the application allows, in the framework's own script world
// of every frame. Frames of other origins, and the main frame (which has its own relay), get
// nothing. The origin goes with each text; the window checks it again. Nothing passes once the
// page has relaxed its document's origin (domain_watch.js): its document may then be shared with
// frames of other origins of its site.
(function (allowedOrigins) {
  'use strict';
  var origin = self.origin;
  if (window === window.top || allowedOrigins.indexOf(origin) < 0) return;
  var handler = window.webkit.messageHandlers.externalframe;
  var relaxed = documentRelaxed;
  document.addEventListener('quorin:post', function (event) {
    if (relaxed()) return;
    var detail = event.detail;
    // A value that is not a text goes as the engine would turn it into text for the main frame.
    var texts = typeof detail === 'string' ? [detail]
        : detail && typeof detail.joined === 'string' ? detail.joined.split('\0')
        : detail && detail.length === 1 ? [String(detail[0])] : [];
    for (var i = 0; i < texts.length; i++) {
      if (typeof texts[i] === 'string') handler.postMessage([origin, texts[i]]);
    }
  });
})
