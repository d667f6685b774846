// The lifecycle probe's page: it says when it is ready (with the store's value it got), answers
// pings through a bound call, and on request runs a script that never ends.
(function () {
  'use strict';
  var Life = window.backend.Life;
  var counter = new window.quorin.Store.New('counter', 0);
  var counterValue = 0;
  counter.subscribe(function (v) { counterValue = v; });
  var Events = window.quorin.Events;
  Events.On('test:ping', function (n) {
    Life.Ping().then(function (r) { Life.Report('ping ' + n + ' ' + r); });
  });
  Events.On('test:counter', function () { Life.Report('counter ' + counterValue); });
  Events.On('test:loop', function () {
    Life.Report('looping');
    // Let the report go before the page stops for good.
    setTimeout(function () { for (;;) {} }, 50);
  });
  Events.On('test:flood', function () {});
  Life.Report('page-ready');
})();
