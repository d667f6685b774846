// The lifecycle probe's page: it says when it is ready, reports every value of its store, answers
// pings through a bound call, and on request runs a script that never ends.
(function () {
  'use strict';
  var Life = window.backend.Life;
  var counter = new window.quorin.Store.New('counter', 0);
  // Every value the backend sends is reported: after a restart, the backend's comes back.
  counter.subscribe(function (v) { Life.Report('counter ' + v); });
  var Events = window.quorin.Events;
  Events.On('test:ping', function (n) {
    Life.Ping().then(function (r) { Life.Report('ping ' + n + ' ' + r); });
  });
  Events.On('test:loop', function () {
    Life.Report('looping');
    // Let the report go before the page stops for good.
    setTimeout(function () { for (;;) {} }, 50);
  });
  Events.On('test:flood', function () {});
  Life.Report('page-ready');
})();
