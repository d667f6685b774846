// The relays' check, in the framework's own script world: whether the page has relaxed its
// document's origin (set document.domain) after all, read through this world's own accessor,
// which no page script can reach or replace. The domain at document start, before any page
// script, is the document's host. The first time the check finds it changed, it tells the window.
var documentRelaxed = (function () {
  'use strict';
  var domainOf = Object.getOwnPropertyDescriptor(Document.prototype, 'domain').get;
  var host = domainOf.call(document);
  var refused = window.webkit.messageHandlers.externalrefused;
  var told = false;
  return function () {
    var domain = domainOf.call(document);
    if (domain === host) return false;
    if (!told) {
      told = true;
      refused.postMessage([self.origin, domain]);
    }
    return true;
  };
})();
