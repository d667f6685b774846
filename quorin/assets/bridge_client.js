// The page side of the development bridge. Loaded by a front-end's development server instead of
// the native window: it connects to the backend's WebSocket, which then sends the page runtime,
// the binding names, events and call results. Messages start with a letter naming their kind:
//   w  the page runtime script, evaluated
//   b  one binding name, for window.quorin._.NewBinding
//   n  a script that delivers an event, evaluated
//   c  a hex-encoded call result, for window.quorin._.Callback
//
// The address is ws://localhost:34115/bridge unless the script element carries data-address or
// window.QUORIN_BRIDGE_ADDRESS is set first. When the backend goes away the client reconnects;
// the backend then sends the runtime and the bindings afresh.
//
// window.quorinbridge.ready(fn) runs fn once the runtime and the first bindings are in, so that an
// application script loaded through it finds window.backend filled, as it does in the native window.
(function () {
  'use strict';

  var script = document.currentScript;
  var address = (script && script.dataset && script.dataset.address) ||
    window.QUORIN_BRIDGE_ADDRESS || 'ws://localhost:34115/bridge';
  var reconnectDelay = 1000;

  var readyCallbacks = [];
  var isReady = false;

  // Global scope, as the native window evaluates scripts.
  var evaluate = eval;

  function becomeReady() {
    if (isReady) {
      return;
    }
    isReady = true;
    var pending = readyCallbacks;
    readyCallbacks = [];
    for (var i = 0; i < pending.length; i++) {
      pending[i]();
    }
  }

  var bridge = window.quorinbridge = {
    websocket: null,
    ready: function (fn) {
      if (isReady) {
        fn();
      } else {
        readyCallbacks.push(fn);
      }
    },
  };

  function handle(message, state) {
    var kind = message.charAt(0);
    var rest = message.substring(1);
    switch (kind) {
      case 'w':
        evaluate(rest);
        state.runtimeLoaded = true;
        break;
      case 'b':
        window.quorin._.NewBinding(rest);
        break;
      case 'n':
        // The backend queues the runtime and every binding before its first event, so the first
        // event of a session marks the bindings as complete.
        if (state.runtimeLoaded) {
          becomeReady();
        }
        evaluate(rest);
        break;
      case 'c':
        window.quorin._.Callback(rest);
        break;
      default:
        console.error('quorin bridge: unknown message kind ' + JSON.stringify(kind));
    }
  }

  function connect() {
    var socket = new WebSocket(address);
    var state = { runtimeLoaded: false };
    bridge.websocket = socket;

    socket.onopen = function () {
      console.log('quorin bridge: connected to ' + address);
    };
    socket.onmessage = function (event) {
      if (typeof event.data !== 'string') {
        return;
      }
      try {
        handle(event.data, state);
      } catch (e) {
        console.error(e);
      }
    };
    socket.onclose = function () {
      if (bridge.websocket !== socket) {
        return;
      }
      console.log('quorin bridge: connection closed, retrying in ' + reconnectDelay + ' ms');
      setTimeout(connect, reconnectDelay);
    };
  }

  connect();
})();
