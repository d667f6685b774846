// The page of the navigation probe: links and a button at fixed places for the driver's clicks,
// a place for a frame, and what the driver's events ask the page itself to try.
(function () {
  'use strict';
  var Guard = window.backend.Guard;
  function report(text) { return Guard.Report(text); }

  function place(el, left, top, width, height) {
    el.style.cssText = 'position:absolute;display:block;margin:0;border:0;left:' + left +
      'px;top:' + top + 'px;width:' + width + 'px;height:' + height + 'px;background:#468';
    document.body.appendChild(el);
    return el;
  }
  function link(id, href, top) {
    var a = document.createElement('a');
    a.id = id;
    a.href = href;
    a.textContent = id;
    return place(a, 0, top, 200, 60);
  }
  document.body.style.margin = '0';
  link('https', 'https://example.invalid/followed', 0);
  link('mailto', 'mailto:someone@example.invalid', 70);
  link('custom', 'x-custom:action', 140);
  var open = place(document.createElement('button'), 0, 210, 200, 60);
  open.textContent = 'open';
  open.onclick = function () { window.open('https://example.invalid/popup'); };
  link('blank', 'https://example.invalid/new-tab', 280).target = '_blank';
  var frame = place(document.createElement('iframe'), 300, 0, 400, 300);
  // A new frame for each address, made and pointed there in one go, as pages usually do.
  function showInFrame(url) {
    var next = document.createElement('iframe');
    next.style.cssText = frame.style.cssText;
    next.src = url;
    frame.replaceWith(next);
    frame = next;
  }

  // Scripts the framework evaluates (as event deliveries) count as the user's actions for the
  // engine; a resource's error event, later, does not.
  function withoutUserAction(f) {
    var img = new Image();
    img.onerror = f;
    img.src = 'data:,not an image';
  }

  var Events = window.quorin.Events;
  Events.On('test:location', function (url) { location.href = url; });
  Events.On('test:scripted-link', function (url) {
    withoutUserAction(function () {
      var a = document.createElement('a');
      a.href = url;
      document.body.appendChild(a);
      a.click();
    });
  });
  Events.On('test:scripted-open', function (url) {
    withoutUserAction(function () {
      report('scripted-open returned ' + (window.open(url) === null ? 'null' : 'a window'));
    });
  });
  Events.On('test:frame', showInFrame);
  // Posted from inside the event's delivery, a script of the framework's, which the engine counts
  // as the user's action.
  Events.On('test:post-frame', function (text) { frame.contentWindow.postMessage(text, '*'); });
  Events.On('test:open-url', function (url) {
    window.quorin.Browser.OpenURL(url).then(function () { report('open-url opened'); },
      function (err) { report('open-url refused: ' + err); });
  });
  Events.On('test:ping', function (n) {
    Guard.Ping().then(function (r) { report('ping ' + n + ' ' + r); });
  });
  report('page-ready');
})();
