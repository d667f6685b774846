// W2: 20,000 calls fired at once; rate until every one has resolved, and how long posting took.
(async function () {
  'use strict';
  var n = 20000;
  try {
    // Not awaited: the burst starts with the page as it was before the mark was added (the
    // engine's first calls of a page still cold), which is what this workload has always measured.
    window.bench.mark();
    var start = performance.now();
    var pending = new Array(n);
    for (var i = 0; i < n; i++) pending[i] = window.backend.basic();
    // How long the page itself took to post them all, before any answer could be taken.
    var posted = (performance.now() - start) / 1000;
    var answers = await Promise.all(pending);
    var seconds = (performance.now() - start) / 1000;
    for (var j = 0; j < n; j++) {
      if (answers[j] !== 'Hello World!') throw new Error('unexpected answer ' + answers[j]);
    }
    window.bench.report({ workload: 'W2', calls: n, seconds: seconds, post_seconds: posted, rate: n / seconds });
  } catch (e) {
    window.bench.fail('W2', e);
  }
})();
