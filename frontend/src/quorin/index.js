// The framework's page package: thin forwards to window.quorin, which the page runtime sets up
// before the application script runs.

const Log = {
  Debug(message) { window.quorin.Log.Debug(message); },
  Info(message) { window.quorin.Log.Info(message); },
  Warning(message) { window.quorin.Log.Warning(message); },
  Error(message) { window.quorin.Log.Error(message); },
  Fatal(message) { window.quorin.Log.Fatal(message); },
};

const Browser = {
  OpenURL(url) { return window.quorin.Browser.OpenURL(url); },
  OpenFile(path) { return window.quorin.Browser.OpenFile(path); },
};

function OnMultiple(name, callback, count) {
  window.quorin.Events.OnMultiple(name, callback, count);
}

const Events = {
  OnMultiple,
  On(name, callback) { OnMultiple(name, callback); },
  Once(name, callback) { OnMultiple(name, callback, 1); },
  Emit(...args) { return window.quorin.Events.Emit(...args); },
  Heartbeat(name, interval, callback) { window.quorin.Events.Heartbeat(name, interval, callback); },
  Acknowledge(name) { return window.quorin.Events.Acknowledge(name); },
};

function Init(fn) {
  window.quorin._.Init(fn);
}

const Store = {
  New(name, initial) { return new window.quorin.Store.New(name, initial); },
};

export default { Log, Browser, Events, Init, Store };
