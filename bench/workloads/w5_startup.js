// W5: the first call, as early as the page can make it; the program adds the start-up times.
(function () {
  'use strict';
  window.backend.basic().then(function (answer) {
    var answered = Date.now();
    if (answer !== 'Hello World!') {
      window.bench.fail('W5', 'unexpected answer ' + answer);
      return;
    }
    window.bench.report({ workload: 'W5', first_call_epoch_ms: answered });
  }, function (e) {
    window.bench.fail('W5', e);
  });
})();
