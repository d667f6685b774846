// Put into the page's own script world before its first script, wherever the page's channel goes:
// document.domain can be read but no longer set, as in browsers whose agent clusters are keyed by
// origin. A page that relaxed its domain would share its document with every frame of its site
// that did the same, and those frames could post through its channel as if they were of its
// origin. Non-configurable, so no page script can put the engine's setter back; every realm a
// page can reach (an about:blank frame of its own included) gets this before the page sees it.
(function () {
  'use strict';
  var proto = Document.prototype;
  var engine = Object.getOwnPropertyDescriptor(proto, 'domain');
  if (!engine || !engine.configurable) return;
  var warn = console.warn.bind(console);
  Object.defineProperty(proto, 'domain', {
    get: engine.get,
    set: function () {
      warn('document.domain cannot be set in this application: the page keeps its origin');
    },
    enumerable: engine.enumerable,
    configurable: false,
  });
})();
