// W1: 20,000 awaited calls one after the other; rate and the round trip's p50 and p99.
(async function () {
  'use strict';
  var n = 20000;
  try {
    await window.bench.mark();
    var rounds = new Float64Array(n);
    var start = performance.now();
    for (var i = 0; i < n; i++) {
      var sent = performance.now();
      var answer = await window.backend.basic();
      rounds[i] = performance.now() - sent;
      if (answer !== 'Hello World!') throw new Error('unexpected answer ' + answer);
    }
    var seconds = (performance.now() - start) / 1000;
    rounds.sort();
    window.bench.report({
      workload: 'W1', calls: n, seconds: seconds, rate: n / seconds,
      p50_ms: window.bench.quantile(rounds, 0.5), p99_ms: window.bench.quantile(rounds, 0.99),
    });
  } catch (e) {
    window.bench.fail('W1', e);
  }
})();
