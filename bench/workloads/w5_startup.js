// W5: the first call, as early as the page can make it; the program adds the start-up times.
// The report waits for the page's next two frames: a process that ends before its first frame is
// painted shows a peak memory some 30 MiB (web) and 6 MiB (UI) below what it reaches a moment
// later, so both sides are measured once painted. The answer's time is taken before that wait.
(function () {
  'use strict';
  window.backend.basic().then(function (answer) {
    var answered = Date.now();
    if (answer !== 'Hello World!') {
      window.bench.fail('W5', 'unexpected answer ' + answer);
      return;
    }
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        window.bench.report({ workload: 'W5', first_call_epoch_ms: answered });
      });
    });
  }, function (e) {
    window.bench.fail('W5', e);
  });
})();
