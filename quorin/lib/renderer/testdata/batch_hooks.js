// Appended to the page runtime in the renderer's batch test: the page's listeners and one pending
// call, then "hold", on which the test hands its scripts over while the main thread is busy.
(function () {
  'use strict';
  function styled() {
    return Array.prototype.some.call(document.querySelectorAll('style'), function (s) {
      return s.textContent.indexOf('quorin-batch-marker') >= 0;
    });
  }
  window.batchStyled = styled;
  window.batchSeen = [];
  window.quorin.Events.On('seq', function (n) {
    window.batchSeen.push(n);
    window.external.invoke('seen:' + n + ':css=' + styled());
  });
  window.quorin.Events.On('boom', function () {
    throw new Error('this listener fails');
  });
  window.quorin.Browser.OpenURL('pending').then(function (r) {
    window.external.invoke('resolved:' + r + ':css=' + styled());
  });
  window.external.invoke('hold');
})();
