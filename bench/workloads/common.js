// Shared by every workload, in the raw baseline and in the framework alike: how a workload ends.
// The page reports one JSON object through the backend's Bench.Report; the program prints it.
(function () {
  'use strict';
  window.bench = {
    // Ends the run with the figures of one workload.
    report: function (figures) {
      window.backend.Bench.Report(JSON.stringify(figures));
    },
    fail: function (workload, error) {
      window.backend.Bench.Report(JSON.stringify({ workload: workload, error: String(error) }));
    },
    // Marks the start of the workload's measured part: the program counts the CPU time spent
    // from here to the report. Resolves with how long the idle workload is to wait, in ms.
    mark: function () {
      return window.backend.Bench.Mark();
    },
    // The q-quantile of sorted numbers.
    quantile: function (sorted, q) {
      return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
    },
  };
})();
