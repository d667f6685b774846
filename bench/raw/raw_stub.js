// The raw baseline's page side: the least a page needs to talk to the raw program over the same
// transport as the framework. Calls go up as the same JSON messages through the script message
// handler "external"; answers come down as hex-encoded JSON into Callback, events as JSON text
// into Notify. Decoding works as in the framework's page runtime, so both pay the same page cost.
(function () {
  'use strict';
  var pending = new Map();
  var listeners = new Map();

  function send(type, callbackID, payload) {
    window.webkit.messageHandlers.external.postMessage(
      JSON.stringify({ type: type, callbackID: callbackID, payload: payload }));
  }

  function call(bindingName, args) {
    return new Promise(function (resolve, reject) {
      var id;
      do {
        id = bindingName + '-' + window.crypto.getRandomValues(new Uint32Array(1))[0];
      } while (pending.has(id));
      pending.set(id, { resolve: resolve, reject: reject });
      send('call', id, { bindingName: bindingName, data: JSON.stringify(args) });
    });
  }

  function decodeHex(text) {
    return decodeURIComponent(text.replace(/\s/g, '').replace(/[0-9a-f]{2}/g, '%$&'));
  }

  function callback(text) {
    var answer = JSON.parse(decodeHex(text));
    var entry = pending.get(answer.callbackid);
    if (!entry) throw new Error('unknown callback ' + answer.callbackid);
    pending.delete(answer.callbackid);
    if (answer.error) entry.reject(answer.error); else entry.resolve(answer.data);
  }

  function notify(name, data) {
    var list = listeners.get(name);
    if (!list) return;
    for (var i = 0; i < list.length; i++) {
      var values = JSON.parse(data);
      list[i].apply(null, Array.isArray(values) ? values : [values]);
    }
  }

  function on(name, fn) {
    if (!listeners.has(name)) listeners.set(name, []);
    listeners.get(name).push(fn);
  }

  function bound(name) {
    return function () { return call(name, [].slice.call(arguments)); };
  }

  window.quorin = { Events: { On: on }, _: { Callback: callback, Notify: notify } };
  window.backend = {
    basic: bound('main.basic'),
    echo: bound('main.echo'),
    Bench: { Emit: bound('main.Bench.Emit'), Report: bound('main.Bench.Report') },
  };
})();
