// The page side of the development bridge. Loaded by a front-end's development server instead of
// the native window: it connects to the backend's WebSocket, which then sends the page runtime,
// the binding names, events and call results. Messages start with a letter naming their kind:
//   w  the page runtime script, evaluated
//   b  one binding name, for window.quorin._.NewBinding
//   n  a script that delivers an event, evaluated
//   c  a hex-encoded call result, for window.quorin._.Callback
//
// The address is ws://localhost:34115/bridge unless the script element carries data-address or
// window.QUORIN_BRIDGE_ADDRESS is set first; a path there is on the page's own host. The bridge serves this file itself at
// /quorin/bridge_client.js, and the application's background colour at /quorin/background.css,
// which the client puts first in the page's head (page styles win over it, as over the window's
// background).
//
// When the backend goes away the client reconnects, and the backend then sends the runtime and
// the bindings afresh. Only the connection is replaced: the runtime keeps its tables in
// window.quorinbridge.tables, so listeners (with their remaining counts), heartbeats, stores and
// bound functions carry on. Every call settles: one pending when the connection drops, and one
// made while there is none, is rejected at once with the error "the backend closed the
// connection" (never sent later: the backend it was meant for is gone). Events and log lines
// sent while there is no connection are dropped. Once a later connection has the runtime and the
// bindings, page listeners get "quorin:backend-restarted" (no data; a restarted backend, or the
// same one after it closed the session), then, from the backend, "quorin:ready" again, so a page
// reloads what the new backend holds in either.
//
// window.quorinbridge.ready(fn) runs fn once the runtime and the first bindings are in, so that an
// application script loaded through it finds window.backend filled, as it does in the native window.
(function () {
  'use strict';

  var script = document.currentScript;
  var address = webSocketAddress((script && script.dataset && script.dataset.address) ||
    window.QUORIN_BRIDGE_ADDRESS || 'ws://localhost:34115/bridge');
  var reconnectDelay = 1000;
  var closedText = 'the backend closed the connection';

  // A path ("/quorin/bridge", through the dev server's proxy) is on the page's own host.
  function webSocketAddress(text) {
    try {
      var where = new URL(text, location.href);
      if (where.protocol === 'http:' || where.protocol === 'https:') {
        where.protocol = where.protocol === 'https:' ? 'wss:' : 'ws:';
      }
      return where.href;
    } catch (e) {
      return text;
    }
  }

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
    // The page runtime's tables (see runtime.js); filled by its first evaluation.
    tables: {},
    ready: function (fn) {
      if (isReady) {
        fn();
      } else {
        readyCallbacks.push(fn);
      }
    },
  };

  function rejectCall(callbackID) {
    var calls = bridge.tables.callbacks;
    var pending = calls && calls.get(callbackID);
    if (!pending) {
      return;
    }
    clearTimeout(pending.timeoutHandle);
    calls.delete(callbackID);
    pending.reject(new Error(closedText));
  }

  function rejectPendingCalls() {
    var calls = bridge.tables.callbacks;
    if (calls) {
      Array.from(calls.keys()).forEach(rejectCall);
    }
  }

  // A message the page sends while there is no open connection.
  function refuse(text) {
    var message;
    try {
      message = JSON.parse(text);
    } catch (e) {
      return;
    }
    if (message && message.type === 'call') {
      rejectCall(message.callbackID);
    }
  }

  // The socket's own send throws while connecting and drops silently once closing; the runtime
  // sends through this one instead, which settles what it cannot deliver.
  function guardSend(socket) {
    var send = socket.send;
    socket.send = function (text) {
      if (socket.readyState === WebSocket.OPEN) {
        send.call(socket, text);
      } else {
        refuse(text);
      }
    };
  }

  var backgroundLink = null;
  var sessions = 0;
  // Sessions that got the runtime; every one after the first is a reconnection.
  var connectedSessions = 0;

  // The application's background colour, from the backend now serving the page.
  function refreshBackground() {
    var where;
    try {
      where = new URL(address);
    } catch (e) {
      return;
    }
    where.protocol = where.protocol === 'wss:' ? 'https:' : 'http:';
    where.pathname = '/quorin/background.css';
    // A restarted backend may bring another colour; a fresh address skips the cache.
    where.search = '?session=' + (++sessions);
    where.hash = '';
    if (!backgroundLink) {
      backgroundLink = document.createElement('link');
      backgroundLink.rel = 'stylesheet';
      var head = document.head || document.documentElement;
      head.insertBefore(backgroundLink, head.firstChild);
    }
    backgroundLink.href = where.href;
  }

  function handle(message, state) {
    var kind = message.charAt(0);
    var rest = message.substring(1);
    switch (kind) {
      case 'w':
        evaluate(rest);
        state.runtimeLoaded = true;
        ++connectedSessions;
        refreshBackground();
        break;
      case 'b':
        window.quorin._.NewBinding(rest);
        break;
      case 'n':
        // The backend queues the runtime and every binding before its first event, so the first
        // event of a session marks the bindings as complete.
        var firstEvent = state.runtimeLoaded && !state.eventSeen;
        if (state.runtimeLoaded) {
          state.eventSeen = true;
          becomeReady();
        }
        try {
          evaluate(rest);
        } finally {
          // After the session's first event ("quorin:bridge:session:started") and before its
          // "quorin:ready", so that a page can tell a reconnection from its first start; even
          // when a listener of that event threw.
          if (firstEvent && connectedSessions > 1) {
            window.quorin._.Notify('quorin:backend-restarted', '[]');
          }
        }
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
    guardSend(socket);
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
      // No answer can come any more for what this connection carried.
      rejectPendingCalls();
      console.log('quorin bridge: connection closed, retrying in ' + reconnectDelay + ' ms');
      setTimeout(connect, reconnectDelay);
    };
  }

  connect();
})();
