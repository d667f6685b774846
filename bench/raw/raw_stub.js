// The raw baseline's page side: the least a page needs to talk to the raw program over the same
// transport as the framework. Calls go up as the same JSON messages through the script message
// handler "external"; answers come down as hex-encoded JSON into Callback, events as JSON text
// into Notify. Answers are decoded the fastest way this engine knows, which is the limit the
// framework's page runtime is held to.
(function () {
  'use strict';
  var pending = new Map();
  var listeners = new Map();

  // With window.rawReply the answer comes back as the message's reply rather than a script.
  var byReply = window.rawReply === true;
  function send(type, callbackID, payload) {
    var sent = window.webkit.messageHandlers.external.postMessage(
      JSON.stringify({ type: type, callbackID: callbackID, payload: payload }));
    if (byReply) sent.then(function (hex) { if (typeof hex === 'string') callback(hex); });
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

  // The fastest way known to this engine: its own hex reader and one UTF-8 decoding of all bytes.
  // The raw program writes lower-case hex only, so the text needs no other check.
  var utf8 = new TextDecoder('utf-8', { ignoreBOM: true });
  function decodeHex(text) {
    return utf8.decode(Uint8Array.fromHex(text));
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
    Bench: { Emit: bound('main.Bench.Emit'), Mark: bound('main.Bench.Mark'),
             Report: bound('main.Bench.Report') },
  };
})();
