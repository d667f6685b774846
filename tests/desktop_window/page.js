// The page side of the desktop probe: it reports every desktop event it hears to the bound
// Probe.Report, and sets the window's menu when the backend asks it to.
(function () {
  'use strict';
  var pending = Promise.resolve();
  function report(text) {
    pending = pending.then(function () {
      return window.backend.Probe.Report(text);
    }).catch(function (e) {
      window.quorin.Log.Error('report failed: ' + e);
    });
  }
  var Events = window.quorin.Events;
  ['quorin:menu', 'quorin:second-instance', 'quorin:files-dropped'].forEach(function (name) {
    Events.On(name, function () {
      report(name.slice('quorin:'.length) + ' ' + JSON.stringify(Array.prototype.slice.call(arguments)));
    });
  });

  function setMenu(what, menu) {
    window.quorin.Menu.Set(menu).then(function () {
      report(what + ' ok');
    }, function (error) {
      report(what + ' error ' + error);
    });
  }
  Events.On('test:page-menu', function () {
    setMenu('page-menu', [{ label: 'Tools', items: [
      { id: 'run', label: 'Run', accelerator: 'F5' },
      { type: 'separator' },
      { label: 'More', items: [{ id: 'deep', label: 'Deep', accelerator: 'Ctrl+Shift+D' }] },
    ] }]);
  });
  Events.On('test:page-menu-bad', function () {
    setMenu('page-menu-bad', [{ label: 'Tools', items: [{ id: 'x', label: 'X', accelerator: 'Hyper+X' }] }]);
  });
  Events.On('test:page-menu-clear', function () { setMenu('page-menu-clear', []); });
  // Where the page is: a dropped file must not have replaced it.
  Events.On('test:ping', function () { report('pong ' + window.location.protocol); });
  report('page-up');
})();
