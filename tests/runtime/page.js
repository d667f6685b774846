// The page side of the runtime probe: stores that share names with the backend's, listeners
// for the backend's events, and reports of everything it sees to the bound Tester.Report. Reports
// are sent one after the other so the backend prints them in the order the page saw things.
(function () {
  'use strict';
  var pending = Promise.resolve();
  function report(text) {
    pending = pending.then(function () {
      return window.backend.Tester.Report(text);
    }).catch(function (e) {
      window.quorin.Log.Error('report failed: ' + e);
    });
  }
  function show(value) {
    return JSON.stringify(value) + ' ' + typeof value;
  }

  // Without an initial value nothing is sent; with one, even 0, it is. The greeting is sent to the
  // backend at once.
  var counter = new window.quorin.Store.New('counter');
  counter.subscribe(function (value) { report('page-sub1 ' + show(value)); });
  counter.subscribe(function (value) { report('page-sub2 ' + show(value)); });
  var greeting = new window.quorin.Store.New('greeting', 'hello from the page');
  greeting.subscribe(function (value) { report('page-greeting ' + JSON.stringify(value)); });

  var early = new window.quorin.Store.New('early');
  new window.quorin.Store.New('zero', 0);
  var fragile = new window.quorin.Store.New('fragile');

  var Events = window.quorin.Events;
  Events.On('backend:hello', function () {
    report('page-got backend:hello ' + JSON.stringify([].slice.call(arguments)));
    Events.Emit('page:hello', 'from the page', 7, { k: 'v' }, null);
  });
  Events.On('test:page-set', function (value) { counter.set(value); });
  Events.On('test:page-update', function () {
    counter.update(function (value) { return value * 2; });
  });
  Events.On('test:page-null', function () { counter.set(null); });
  Events.On('test:page-greet', function () {
    greeting.update(function (value) { return value + ' back'; });
  });
  Events.On('test:page-early', function () {
    early.update(function (value) {
      report('page-early ' + String(value));
      return 4;
    });
  });
  Events.On('test:page-fragile', function () {
    fragile.set(1);
    Events.Emit('page:fragile');
  });
  Events.On('test:ping', function (n) { report('pong ' + n); });

  report('page-loaded');
})();
