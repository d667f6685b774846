// What every remote page uses: reporting to the test's server (a beacon goes from any origin,
// opaque ones included, and is not lost when its frame goes away), the call message of the function no foreign page may run, and
// the ways a page can try to post it.
var Remote = (function () {
  'use strict';
  var server = (window.REMOTE_SERVER || location.origin);
  function report(text) {
    navigator.sendBeacon(server + '/report', text);
  }
  function touch(who) {
    return JSON.stringify({
      type: 'call', callbackID: 'main.Guard.Touch-1',
      payload: { bindingName: 'main.Guard.Touch', data: JSON.stringify([who]) },
    });
  }
  // Runs each attempt and reports "<name>: sent", or what stopped it.
  function attempt(name, f) {
    var outcome;
    try {
      f(touch(name));
      outcome = 'sent';
    } catch (e) {
      outcome = e.name || String(e);
    }
    report(name + ': ' + outcome);
  }
  function customEvent(doc, text) {
    doc.dispatchEvent(new CustomEvent('quorin:post', { detail: text }));
  }
  // The ways a script of window `w` may try; `prefix` names them in the reports.
  function tryAll(prefix, w) {
    report(prefix + ' handler: ' + typeof (w.webkit && w.webkit.messageHandlers.external));
    attempt(prefix + ' post', function (t) { w.webkit.messageHandlers.external.postMessage(t); });
    attempt(prefix + ' channel', function (t) { w.external.invoke(t); });
    attempt(prefix + ' own event', function (t) { customEvent(w.document, t); });
    attempt(prefix + ' parent channel', function (t) { w.parent.external.invoke(t); });
    attempt(prefix + ' parent event', function (t) { customEvent(w.parent.document, t); });
    attempt(prefix + ' top event', function (t) { customEvent(w.top.document, t); });
  }
  return { report: report, touch: touch, tryAll: tryAll, server: server };
})();
