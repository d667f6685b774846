// The page side of the desktop probe: it reports every desktop event it hears to the bound
// Probe.Report, and sets the window's menu when the backend asks it to.
(function() {
'use strict';
var pending = Promise.resolve();
function report(text) {
  pending = pending
                .then(function() {
                  return window.backend.Probe.Report(text);
                })
                .catch(function(e) {
                  window.quorin.Log.Error('report failed: ' + e);
                });
}
var Events = window.quorin.Events;
['quorin:menu', 'quorin:second-instance', 'quorin:files-dropped'].forEach(function(name) {
  Events.On(name, function() {
    report(
        name.slice('quorin:'.length) + ' ' + JSON.stringify(Array.prototype.slice.call(arguments)));
  });
});

function setMenu(what, menu) {
  window.quorin.Menu.Set(menu).then(
      function() {
        report(what + ' ok');
      },
      function(error) {
        report(what + ' error ' + error);
      });
}
Events.On('test:page-menu', function() {
  setMenu('page-menu', [{
            label: 'Tools',
            items: [
              {id: 'run', label: 'Run', accelerator: 'F5'},
              {type: 'separator'},
              {label: 'More', items: [{id: 'deep', label: 'Deep', accelerator: 'Ctrl+Shift+D'}]},
            ]
          }]);
});
Events.On('test:page-menu-bad', function() {
  setMenu(
      'page-menu-bad', [{label: 'Tools', items: [{id: 'x', label: 'X', accelerator: 'Hyper+X'}]}]);
});
Events.On('test:page-menu-clear', function() {
  setMenu('page-menu-clear', []);
});
// A link on the left half of the page, dragged by the test onto a drop zone on the right half:
// a drag inside the page is the page's own, whether or not the window takes dropped files.
var dragged = [];
Events.On('test:page-drag', function() {
  var link = document.createElement('a');
  link.href = 'https://example.invalid/dragged';
  link.textContent = 'drag me';
  link.style.cssText =
      'position:fixed;left:0;top:0;width:50%;height:100%;display:block;background:#20a040';
  var zone = document.createElement('div');
  zone.style.cssText = 'position:fixed;right:0;top:0;width:50%;height:100%;background:#a04020';
  zone.addEventListener('dragover', function(e) {
    e.preventDefault();
  });
  zone.addEventListener('drop', function(e) {
    e.preventDefault();
    report('in-page-drop ' + e.dataTransfer.getData('text/uri-list'));
  });
  document.body.appendChild(link);
  document.body.appendChild(zone);
  dragged = [link, zone];
  report('drag-ready');
});
Events.On('test:page-drag-end', function() {
  dragged.forEach(function(element) {
    element.remove();
  });
  report('drag-ended');
});
// Where the page is: a dropped file must not have replaced it.
Events.On('test:ping', function() {
  report('pong ' + window.location.protocol);
});
report('page-up');
})();
