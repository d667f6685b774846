// Runs once the bindings exist: one function call, one method call, then the report.
(async function () {
  'use strict';
  var report = window.backend.Greeter.Report;
  try {
    var sum = await window.backend.add(2, 3);
    var greeting = await window.backend.Greeter.Greet('quorin');
    report('add(2, 3) = ' + JSON.stringify(sum) + '; Greeter.Greet("quorin") = ' + JSON.stringify(greeting));
  } catch (e) {
    report('failed: ' + e);
  }
})();
