// The application script of the renderer's page test. It runs through AddScript, so its quotes,
// backslashes and line breaks must survive the trip; it reports what it finds through the page's
// message channel.
(function () {
  'use strict';
  var styled = Array.prototype.some.call(document.querySelectorAll('style'), function (s) {
    return s.textContent.indexOf('quorin-test-marker') >= 0;
  });
  var greeter = window.backend.Greeter;
  window.external.invoke('app:' + typeof window.backend.basic + ':' +
    typeof (greeter && greeter.Hello) + ':css=' + styled + ':size=' +
    window.innerWidth + 'x' + window.innerHeight);

  window.backend.basic().then(function (r) { window.external.invoke('result:' + r); });

  window.quorin.Events.On('x', function (a, b) {
    window.external.invoke('heard x:' + JSON.stringify([a, b]));
  });
  window.quorin.Events.On("it's\n\\q", function (a) {
    window.external.invoke("heard it's:" + JSON.stringify(a));
  });
})();
