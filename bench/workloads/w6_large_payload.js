// W6: a 16 MiB text echoed back once, after the first frames are painted (see W5); the program
// adds the peak memory of both processes, which says how many copies of the payload they held at
// once beside what start-up takes (W5).
(function () {
  'use strict';
  var size = 16 << 20;
  requestAnimationFrame(function () {
    requestAnimationFrame(async function () {
      try {
        var unit = 'The quick brown fox jumps over the lazy dog 0123456789. ';
        var text = unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
        var start = performance.now();
        var echoed = await window.backend.echo(text);
        var seconds = (performance.now() - start) / 1000;
        if (echoed !== text) throw new Error('echo differs, length ' + String(echoed).length);
        window.bench.report({ workload: 'W6', mib: size / (1 << 20), seconds: seconds });
      } catch (e) {
        window.bench.fail('W6', e);
      }
    });
  });
})();
