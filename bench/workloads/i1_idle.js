// I1: the window left alone once painted; the program reports the CPU time and the context
// switches of every process over the wait (BENCH_IDLE_SECONDS, 60 by default).
(function () {
  'use strict';
  requestAnimationFrame(function () {
    requestAnimationFrame(async function () {
      try {
        var ms = await window.bench.mark();
        setTimeout(function () {
          window.bench.report({ workload: 'I1', idle_seconds: ms / 1000 });
        }, ms);
      } catch (e) {
        window.bench.fail('I1', e);
      }
    });
  });
})();
