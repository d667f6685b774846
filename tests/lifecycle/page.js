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
  // Takes 32 MiB more every 50 ms, for good: only the engine's limit ends it.
  var hoard = [];
  Events.On('test:hog', function() {
    Life.Report('hogging');
    setInterval(function() {
      hoard.push(new Uint8Array(32 << 20).fill(1));
    }, 50);
  });
  Life.Report('page-ready');
})();
