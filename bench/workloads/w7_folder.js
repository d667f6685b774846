// W7: the first call of a front-end of about 5 MiB in twenty chunks, made as soon as every chunk
// has run; the program adds the start-up times. Its report waits for two frames, as W5's does.
(function () {
  'use strict';
  function loaded() {
    if (window.frontendLoaded) return window.frontendLoaded;
    return new Promise(function (resolve) {
      window.addEventListener('frontend-loaded', function () { resolve(window.frontendLoaded); }, { once: true });
    });
  }
  loaded().then(function () { return window.backend.basic(); }).then(function (answer) {
    var answered = Date.now();
    if (answer !== 'Hello World!') {
      window.bench.fail('W7', 'unexpected answer ' + answer);
      return;
    }
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        window.bench.report({ workload: 'W7', first_call_epoch_ms: answered });
      });
    });
  }, function (e) {
    window.bench.fail('W7', e);
  });
})();
