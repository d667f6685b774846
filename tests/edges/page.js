// The page side of the edges probe: each case makes one call and reports how it settled and how
// long that took ("report case NAME resolved|rejected MS JSON"), then the stylesheet's text as the
// style engine computed it, then "report done", and closes the window.
(function () {
  'use strict';
  var Edges = window.backend.Edges;

  // The next message the runtime sends is changed by `alter` on its way out: a call the backend
  // must refuse, whose promise is still the runtime's own.
  function altered(alter, call) {
    var external = window.external;
    var invoke = external.invoke;
    external.invoke = function (text) {
      external.invoke = invoke;
      var message = JSON.parse(text);
      alter(message);
      invoke.call(external, JSON.stringify(message));
    };
    return call();
  }

  function nested(levels) {
    var value = [];
    for (var i = 1; i < levels; i++) value = [value];
    return value;
  }

  var cases = [
    ['nan', function () { return Edges.NaN(); }],
    ['store-getter', function () { return Edges.Level(); }],
    ['empty-error', function () { return Edges.EmptyError(); }],
    ['empty-throw', function () { return Edges.EmptyThrow(); }],
    ['no-binding-name', function () {
      return altered(function (m) { delete m.payload.bindingName; }, function () { return Edges.Tenth(); });
    }],
    ['data-not-text', function () {
      return altered(function (m) { m.payload.data = []; }, function () { return Edges.Tenth(); });
    }],
    ['tenth', function () { return Edges.Tenth(); }],
    ['depth-999', function () { return Edges.Depth(nested(999)); }],
    ['depth-10000', function () {
      // Built as text: the page's own JSON writer need not manage such a value.
      var deep = '['.repeat(10000) + ']'.repeat(10000);
      return altered(function (m) { m.payload.data = '[' + deep + ']'; }, function () { return Edges.Depth(0); });
    }],
    ['after', function () { return Edges.Tenth(); }],
  ];

  var pending = Promise.resolve();
  cases.forEach(function (c) {
    pending = pending.then(function () {
      var start = performance.now();
      function settled(outcome, value) {
        var ms = Math.round(performance.now() - start);
        return Edges.Report('case ' + c[0] + ' ' + outcome + ' ' + ms + ' ' + JSON.stringify(value));
      }
      return c[1]().then(function (v) { return settled('resolved', v); },
                         function (e) { return settled('rejected', String(e)); });
    });
  });
  pending.then(function () {
    var probe = document.createElement('div');
    probe.id = 'probe';
    document.body.appendChild(probe);
    return Edges.Report('content ' + getComputedStyle(probe, '::before').content);
  }).then(function () {
    return Edges.Report('done');
  }).then(function () {
    return Edges.Done();
  }).catch(function (e) {
    Edges.Report('page-error ' + e);
  });
})();
