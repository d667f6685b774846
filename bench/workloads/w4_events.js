// W4: the backend emits 20,000 events to the page; rate until the page has received them all.
(async function () {
  'use strict';
  var n = 20000;
  try {
    var received = 0;
    var outOfOrder = 0;
    var all = new Promise(function (resolve) {
      window.quorin.Events.On('bench:tick', function (index) {
        if (index !== received) outOfOrder++;
        received++;
        if (received === n) resolve();
      });
    });
    await window.bench.mark();
    var start = performance.now();
    await Promise.all([window.backend.Bench.Emit(n), all]);
    var seconds = (performance.now() - start) / 1000;
    window.bench.report({ workload: 'W4', events: n, seconds: seconds, rate: n / seconds, out_of_order: outOfOrder });
  } catch (e) {
    window.bench.fail('W4', e);
  }
})();
