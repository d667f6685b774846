// W3: a 1 MiB text echoed back 20 times, one after the other; MiB/s of echoed text.
(async function () {
  'use strict';
  var rounds = 20;
  try {
    var unit = 'The quick brown fox jumps over the lazy dog 0123456789. ';
    var text = unit.repeat(Math.ceil((1 << 20) / unit.length)).slice(0, 1 << 20);
    await window.bench.mark();
    var start = performance.now();
    for (var i = 0; i < rounds; i++) {
      var echoed = await window.backend.echo(text);
      if (echoed !== text) throw new Error('echo differs, length ' + String(echoed).length);
    }
    var seconds = (performance.now() - start) / 1000;
    window.bench.report({ workload: 'W3', rounds: rounds, seconds: seconds, rate: rounds / seconds });
  } catch (e) {
    window.bench.fail('W3', e);
  }
})();
