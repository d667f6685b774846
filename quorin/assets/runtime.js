// The quorin page runtime. Evaluated once, as a whole, in every page the framework hosts; it
// leaves behind only window.quorin, window.backend, window.external (when missing) and
// window.onerror. Everything else is private to this closure.
(function () {
  'use strict';

  // Where the debugging console is loaded from when window.usefirebug is on.
  var firebugAddress = '/assets/js/firebug-lite.js#startOpened=true,disableWhenFirebugActive=false';

  // The window sets this before the runtime of a page it loads again after a failure (a crash,
  // another document in the window): the backend's stores then keep their values.
  var pageStartedAgain = window.quorinPageStartedAgain === true;
  delete window.quorinPageStartedAgain;

  // ---- Tables -------------------------------------------------------------------------------

  // Under the development bridge this script is evaluated again each time the backend comes
  // back. The bridge client keeps the tables then, so that the page's listeners, heartbeats,
  // stores and bound functions outlive the connection; in the window they start empty, once.
  var tables = (window.quorinbridge && window.quorinbridge.tables) || {};
  var reevaluated = tables.initialised === true;
  tables.initialised = true;

  function table(name, make) {
    if (!Object.prototype.hasOwnProperty.call(tables, name)) {
      tables[name] = make();
    }
    return tables[name];
  }

  // ---- Identifiers -------------------------------------------------------------------------

  // The source is chosen once; every call then draws a fresh number from it.
  var drawNumber = (window.crypto && typeof window.crypto.getRandomValues === 'function')
    ? function () { return window.crypto.getRandomValues(new Uint32Array(1))[0]; }
    : function () { return 9007199254740991 * Math.random(); };

  // ---- Sending ------------------------------------------------------------------------------

  var ipcListeners = table('ipcListeners', function () { return []; });

  function sendMessage(type, callbackID, payload) {
    // JSON.stringify leaves out keys whose value is undefined, so logs and events carry no
    // callbackID key at all.
    var text = JSON.stringify({ type: type, callbackID: callbackID, payload: payload });
    if (window.quorinbridge) {
      window.quorinbridge.websocket.send(text);
    } else {
      window.external.invoke(text);
    }
    for (var i = 0; i < ipcListeners.length; i++) {
      ipcListeners[i](text);
    }
  }

  function addIPCListener(fn) {
    ipcListeners.push(fn);
  }

  // ---- Log ----------------------------------------------------------------------------------

  function sendLog(level, message) {
    sendMessage('log', undefined, { level: level, message: message });
  }

  var Log = {
    Debug: function (message) { sendLog('debug', message); },
    Info: function (message) { sendLog('info', message); },
    Warning: function (message) { sendLog('warning', message); },
    Error: function (message) { sendLog('error', message); },
    Fatal: function (message) { sendLog('fatal', message); },
  };

  // ---- Calls --------------------------------------------------------------------------------

  // Maps, not plain objects, so that names like "__proto__" are ordinary keys.
  var callbacks = table('callbacks', function () { return new Map(); });

  function makeCall(bindingName, value, timeout) {
    if (timeout == null) {
      timeout = 0;
    }
    return new Promise(function (resolve, reject) {
      // A value without JSON text (a cycle, a BigInt) can never be sent: its call fails at once
      // rather than waiting for an answer that cannot come.
      var data;
      try {
        data = JSON.stringify(value);
      } catch (e) {
        reject(e);
        return;
      }
      var callbackID;
      do {
        callbackID = bindingName + '-' + drawNumber();
      } while (callbacks.has(callbackID));

      var timeoutHandle;
      if (timeout > 0) {
        // The entry stays in the table on expiry: a late result is then consumed quietly.
        timeoutHandle = setTimeout(function () {
          reject(Error('Call to ' + bindingName + ' timed out. Request ID: ' + callbackID));
        }, timeout);
      }
      callbacks.set(callbackID, { timeoutHandle: timeoutHandle, reject: reject, resolve: resolve });

      try {
        sendMessage('call', callbackID, { bindingName: bindingName, data: data });
      } catch (e) {
        console.error(e);
      }
    });
  }

  // The general decoding: white space is dropped, each pair of lower-case digits is a byte, and
  // anything else stays as it is; ill-formed UTF-8 throws a URIError.
  function decodeHexAnyText(text) {
    var percentEncoded = text.replace(/\s/g, '').replace(/[0-9a-f]{2}/g, '%$&');
    return decodeURIComponent(percentEncoded);
  }

  // The native side writes nothing but pairs of lower-case digits. Such a text is decoded in bulk,
  // with the same result as the general decoding at a hundredth of its cost on a megabyte; any
  // other text (white space, upper-case digits, an odd digit, ill-formed UTF-8), or an engine
  // without TextDecoder, takes the general decoding, so its result and errors stay the same.
  var utf8 = typeof TextDecoder === 'function'
    ? new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }) : null;
  var digitValues = new Int16Array(128).fill(256);  // 256: not a lower-case digit
  for (var d = 0; d < 16; d++) {
    digitValues['0123456789abcdef'.charCodeAt(d)] = d;
  }

  function bytesOfLowerHex(text) {
    if (typeof Uint8Array.fromHex === 'function') {
      // fromHex also takes upper-case digits, which are not decoded here.
      if (hasUpperDigit(text)) {
        return null;
      }
      return Uint8Array.fromHex(text);  // throws on anything but an even count of digits
    }
    var n = text.length;
    if (n % 2 !== 0) {
      return null;
    }
    var bytes = new Uint8Array(n / 2);
    var seen = 0;
    for (var i = 0, j = 0; j < n; i++, j += 2) {
      var high = digitValue(text.charCodeAt(j));
      var low = digitValue(text.charCodeAt(j + 1));
      seen |= high | low;
      bytes[i] = (high << 4) | low;
    }
    return seen < 16 ? bytes : null;
  }

  function digitValue(code) {
    return code < 128 ? digitValues[code] : 256;
  }

  function hasUpperDigit(text) {
    // One search per letter: each is a bulk scan, far cheaper than a pattern over the text.
    return text.indexOf('A') >= 0 || text.indexOf('B') >= 0 || text.indexOf('C') >= 0 ||
      text.indexOf('D') >= 0 || text.indexOf('E') >= 0 || text.indexOf('F') >= 0;
  }

  function decodeHex(text) {
    if (utf8 !== null) {
      try {
        var bytes = bytesOfLowerHex(text);
        if (bytes !== null) {
          return utf8.decode(bytes);
        }
      } catch (e) {
        // Not lower-case hex of UTF-8: the general decoding gives this text's result or error.
      }
    }
    return decodeHexAnyText(text);
  }

  function callback(text) {
    var message = decodeHex(text);
    var result;
    try {
      result = JSON.parse(message);
    } catch (e) {
      var error = 'Invalid JSON passed to callback: ' + e.message + '. Message: ' + message;
      Log.Debug(error);
      throw new Error(error);
    }
    settle(result);
  }

  function settle(result) {
    var callbackID = result === null || typeof result !== 'object' ? undefined : result.callbackid;
    if (!callbacks.has(callbackID)) {
      var unknown = "Callback '" + callbackID + "' not registed!!!";
      console.error(unknown);
      throw new Error(unknown);
    }
    var pending = callbacks.get(callbackID);
    clearTimeout(pending.timeoutHandle);
    callbacks.delete(callbackID);
    if (result.error) {
      pending.reject(result.error);
    } else {
      pending.resolve(result.data);
    }
  }

  // Answers the native side sends together, as one text: their hex forms with a comma between
  // them. Each is settled as if it had come alone, one that throws stopping none of the others.
  // The whole text is decoded and parsed at once, as the list it spells with the commas' byte:
  // for a burst of small answers, one decoding of a long text costs far less than many of short
  // ones. When that list is not one result per answer, or a script of the page has put its own
  // Callback in place, each answer takes its own way through Callback, so the outcome is always
  // that of Callback.
  function callbacksInOrder(joined) {
    var results = null;
    if (window.quorin._.Callback === callback) {
      var count = 1;
      for (var at = joined.indexOf(','); at >= 0; at = joined.indexOf(',', at + 1)) {
        count++;
      }
      try {
        results = JSON.parse('[' + decodeHex(joined.replaceAll(',', '2c')) + ']');
      } catch (e) {
        results = null;
      }
      if (results !== null && results.length !== count) {
        results = null;
      }
    }
    if (results === null) {
      var texts = joined.split(',');
      for (var i = 0; i < texts.length; i++) {
        try {
          window.quorin._.Callback(texts[i]);
        } catch (e) {
          // guarded alone, as each script of a batch is
        }
      }
      return;
    }
    for (var j = 0; j < results.length; j++) {
      try {
        settle(results[j]);
      } catch (e) {
        // guarded alone, as each script of a batch is
      }
    }
  }

  // ---- Browser ------------------------------------------------------------------------------

  // The single argument is sent as it is, not wrapped in a list.
  var Browser = {
    OpenURL: function (url) { return makeCall('.quorin.Browser.OpenURL', url); },
    OpenFile: function (path) { return makeCall('.quorin.Browser.OpenFile', path); },
  };

  // ---- Clipboard, notifications, tray ---------------------------------------------------------

  // Internal calls like Browser's: the one argument as it is (a text, a number or an object),
  // none for the commands that take nothing.
  function desktopCall(group, command) {
    return function (argument) { return makeCall('.quorin.' + group + '.' + command, argument); };
  }

  var Clipboard = {
    SetText: function (text) { return makeCall('.quorin.Clipboard.SetText', String(text)); },
    Text: function () { return makeCall('.quorin.Clipboard.Text'); },
  };

  var Notifications = {
    // Send(title, body) or Send({title, body, icon, actions, timeout}); resolves with the id.
    Send: function (title, body) {
      var notification = title !== null && typeof title === 'object'
        ? title
        : { title: String(title), body: body == null ? '' : String(body) };
      return makeCall('.quorin.Notifications.Send', notification);
    },
    Close: desktopCall('Notifications', 'Close'),
  };

  var Tray = {
    Show: desktopCall('Tray', 'Show'),
    SetIcon: desktopCall('Tray', 'SetIcon'),
    SetTooltip: desktopCall('Tray', 'SetTooltip'),
    SetMenu: desktopCall('Tray', 'SetMenu'),
    Hide: function () { return makeCall('.quorin.Tray.Hide'); },
  };

  // ---- Menu ---------------------------------------------------------------------------------

  // The window's menu bar from a description; the promise settles once the window shows it, or is
  // rejected with what was refused. Activations arrive as the event "quorin:menu".
  var Menu = {
    Set: function (menu) { return makeCall('.quorin.Menu.Set', menu); },
  };

  // ---- Bindings -----------------------------------------------------------------------------

  // For a page whose policy refuses the compiler (no 'unsafe-eval'): the form of a name, and the
  // words that are never one, as the compiler would judge them in a sloppy-mode function.
  var identifierForm = /^[\p{ID_Start}$_][\p{ID_Continue}$\u200C\u200D]*$/u;
  var keywords = ['break', 'case', 'catch', 'class', 'const', 'continue', 'debugger', 'default',
    'delete', 'do', 'else', 'enum', 'export', 'extends', 'false', 'finally', 'for', 'function', 'if',
    'import', 'in', 'instanceof', 'new', 'null', 'return', 'super', 'switch', 'this', 'throw',
    'true', 'try', 'typeof', 'var', 'void', 'while', 'with'];

  // Once refused, the compiler is not asked again: each refusal is a policy violation the page
  // reports (a console line, a report sent where the policy says).
  var compilerForbidden = false;

  function isValidIdentifier(name) {
    if (!compilerForbidden) {
      try {
        // Compiled only, never run.
        new Function('var ' + name);
        return true;
      } catch (e) {
        if (!(e instanceof EvalError)) {
          return false;
        }
        compilerForbidden = true;
      }
    }
    return identifierForm.test(name) && keywords.indexOf(name) < 0;
  }

  function invalidIdentifier(name) {
    return new Error(name + ' is not a valid javascript identifier.');
  }

  function makeBoundFunction(bindingName) {
    var timeout = 0;
    var bound = function () {
      return makeCall(bindingName, [].slice.call(arguments), timeout);
    };
    bound.setTimeout = function (ms) { timeout = ms; };
    bound.getTimeout = function () { return timeout; };
    return bound;
  }

  // Own properties only: a segment such as "__proto__" or "constructor" must name a new member,
  // never reach into a prototype shared by every object of the page.
  function setOwn(node, key, value) {
    Object.defineProperty(node, key, { value: value, writable: true, enumerable: true, configurable: true });
  }

  function newBinding(bindingName) {
    // The first segment is the package name; the rest is the path under window.backend.
    var path = String(bindingName).split('.').slice(1);
    if (path.length === 0) {
      return invalidIdentifier(bindingName);
    }
    var node = window.backend;
    for (var i = 0; i < path.length - 1; i++) {
      var segment = path[i];
      if (!isValidIdentifier(segment)) {
        return invalidIdentifier(segment);
      }
      if (!Object.prototype.hasOwnProperty.call(node, segment) || !node[segment]) {
        setOwn(node, segment, {});
      }
      node = node[segment];
    }
    var last = path[path.length - 1];
    if (!isValidIdentifier(last)) {
      return invalidIdentifier(last);
    }
    setOwn(node, last, makeBoundFunction(bindingName));
  }

  // ---- Events -------------------------------------------------------------------------------

  function Listener(fn, count) {
    this.fn = fn;
    this.remaining = count;
  }

  // Calls the function with the list's elements as arguments; true when the record is used up.
  Listener.prototype.Callback = function (list) {
    this.fn.apply(null, list);
    if (this.remaining === -1) {
      return false;
    }
    this.remaining--;
    return this.remaining === 0;
  };

  var listeners = table('listeners', function () { return new Map(); });
  var heartbeats = table('heartbeats', function () { return new Map(); });

  function onMultiple(name, fn, count) {
    var record = new Listener(fn, count || -1);
    if (!listeners.has(name)) {
      listeners.set(name, []);
    }
    listeners.get(name).push(record);
  }

  function on(name, fn) {
    onMultiple(name, fn);
  }

  function emit(name) {
    var values = [].slice.call(arguments, 1);
    sendMessage('event', undefined, { name: name, data: JSON.stringify(values) });
  }

  function heartbeat(name, interval, fn) {
    // A second heartbeat under a running name replaces it; the earlier timer must not keep firing
    // with nothing left to stop it.
    if (heartbeats.has(name)) {
      heartbeats.get(name).stop();
    }
    var handle = setInterval(function () { emit(name); }, interval);
    var stop = function () { clearInterval(handle); };
    var acknowledge = function () {
      stop();
      fn();
    };
    acknowledge.stop = stop;
    heartbeats.set(name, acknowledge);
  }

  function acknowledge(name) {
    if (!heartbeats.has(name)) {
      var message = "Cannot acknowledge unknown heartbeat '" + name + "'";
      Log.Error(message);
      throw new Error(message);
    }
    return heartbeats.get(name)();
  }

  function parseEventData(name, data) {
    if (!data) {
      return [];
    }
    try {
      var parsed = JSON.parse(data);
      return Array.isArray(parsed) ? parsed : [parsed];
    } catch (e) {
      Log.Error('Invalid JSON data sent to notify. Event name = ' + name);
      return [];
    }
  }

  function notify(name, data) {
    // A page made of files runs its own scripts before this runtime exists: it learns that the
    // backend's functions are in place from window.quorin.ready and this event on its window.
    if (name === 'quorin:ready') {
      window.quorin.ready = true;
      window.dispatchEvent(new Event('quorin:ready'));
    }
    if (!listeners.has(name)) {
      return;
    }
    // A listener added during this pass waits for the next event.
    var pass = listeners.get(name).slice();
    var usedUp = [];
    var firstError = null;
    for (var i = 0; i < pass.length; i++) {
      // Each listener gets its own parse, so one cannot change what the next one receives.
      var list = parseEventData(name, data);
      try {
        if (pass[i].Callback(list)) {
          usedUp.push(pass[i]);
        }
      } catch (e) {
        // One failing listener must not starve the others or leave used-up records behind.
        if (pass[i].remaining !== -1 && --pass[i].remaining === 0) {
          usedUp.push(pass[i]);
        }
        if (firstError === null) {
          firstError = e;
        }
      }
    }
    if (usedUp.length > 0) {
      listeners.set(name, listeners.get(name).filter(function (record) {
        return usedUp.indexOf(record) === -1;
      }));
    }
    if (firstError !== null) {
      throw firstError;
    }
  }

  var Events = {
    On: on,
    OnMultiple: onMultiple,
    Emit: emit,
    Heartbeat: heartbeat,
    Acknowledge: acknowledge,
  };

  // ---- Stores -------------------------------------------------------------------------------

  // A page store kept in step with the backend store of the same name. Meant for `new`.
  function NewStore(name, initial) {
    if (!window.quorin) {
      throw new Error('Quorin is not initialised');
    }
    if (!(this instanceof NewStore)) {
      return new NewStore(name, initial);
    }
    var data;
    var subscribers = [];
    var tellSubscribers = function (value) {
      for (var i = 0; i < subscribers.length; i++) {
        subscribers[i](value);
      }
    };

    this.subscribe = function (fn) {
      subscribers.push(fn);
    };
    this.set = function (value) {
      data = value;
      emit('quorin:sync:store:updatedbyfrontend:' + name, JSON.stringify(value));
      tellSubscribers(value);
    };
    var self = this;
    this.update = function (fn) {
      self.set(fn(data));
    };

    // Values from the backend are taken as they are and not echoed back.
    on('quorin:sync:store:updatedbybackend:' + name, function (text) {
      data = JSON.parse(text);
      tellSubscribers(data);
    });

    if (pageStartedAgain) {
      // The window loaded this page again after the last one failed: the backend's value is the
      // one to keep, so the first value stays here and the backend is asked for its own.
      data = initial;
      emit('quorin:sync:store:requestedbyfrontend:' + name);
    } else if (initial !== undefined && initial !== null) {
      // Any initial value is sent, 0, "" and false too; without one (or with null) nothing is.
      this.set(initial);
    }
  }

  var Store = { New: NewStore };

  // ---- Page helpers ---------------------------------------------------------------------------

  function addScript(script, event) {
    var element = document.createElement('script');
    // A page of files may have a policy against inline scripts; the window's nonce passes it.
    if (window.quorinNonce) {
      element.nonce = window.quorinNonce;
    }
    element.text = script;
    // An error in the script goes to window.onerror; appendChild itself does not throw, so the
    // confirmation below is sent either way.
    (document.body || document.documentElement).appendChild(element);
    if (event) {
      emit(event);
    }
  }

  function injectCSS(css) {
    var element = document.createElement('style');
    element.setAttribute('type', 'text/css');
    if (window.quorinNonce) {
      element.nonce = window.quorinNonce;
    }
    if (element.styleSheet) {
      element.styleSheet.cssText = css;
    } else {
      element.appendChild(document.createTextNode(css));
    }
    (document.head || document.getElementsByTagName('head')[0]).appendChild(element);
  }

  function init(fn) {
    fn();
  }

  // ---- Start-up -----------------------------------------------------------------------------

  // Evaluated again, the bound functions stay: the backend's announcements then replace them, and
  // one it no longer binds answers with its usual error rather than vanishing under the page.
  if (!reevaluated || window.backend === null || typeof window.backend !== 'object') {
    window.backend = {};
  }
  if (!window.quorin) {
    window.quorin = {};
  }

  // A page outside the native window may already have a window.external without invoke.
  if (window.external == null || typeof window.external.invoke !== 'function') {
    window.external = {
      invoke: function (text) { window.webkit.messageHandlers.external.postMessage(text); },
    };
  }

  window.quorin.Log = Log;
  window.quorin.Browser = Browser;
  window.quorin.Events = Events;
  window.quorin.Store = Store;
  window.quorin.Clipboard = Clipboard;
  window.quorin.Notifications = Notifications;
  window.quorin.Tray = Tray;
  window.quorin.Menu = Menu;
  window.quorin._ = {
    NewBinding: newBinding,
    Callback: callback,
    Callbacks: callbacksInOrder,
    Notify: notify,
    AddScript: addScript,
    InjectCSS: injectCSS,
    Init: init,
    AddIPCListener: addIPCListener,
  };

  window.onerror = function (message, source, lineno, colno, error) {
    Log.Error('**** Caught Unhandled Error ****');
    Log.Error('Message: ' + message);
    Log.Error('URL: ' + source);
    Log.Error('Line No: ' + lineno);
    Log.Error('Column No: ' + colno);
    Log.Error('error: ' + error);
  };

  if (window.usefirebug) {
    document.documentElement.setAttribute('debug', 'true');
    var firebug = document.createElement('script');
    firebug.setAttribute('type', 'application/javascript');
    firebug.setAttribute('src', firebugAddress);
    (document.head || document.getElementsByTagName('head')[0]).appendChild(firebug);
    Log.Info('Injected firebug');
  }

  emit('quorin:loaded');
})();
