// The relays of the framework's script world, run in a bare script context with a document whose
// domain the test sets: what they post, and that a document whose domain changed has no relay.
// (In a real window the page cannot change it: domain_lock.js and the frames' sandbox see to that;
// this is what holds should a page get around them.)
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';

const script = (name) => readFileSync(new URL(name, import.meta.url), 'utf8');

// A document of `origin` whose domain starts as `host`, in the top frame or in a frame.
function world({ origin, host, top }) {
  const posted = { external: [], externalbatch: [], externalframe: [], externalrefused: [] };
  const handlers = {};
  for (const name of Object.keys(posted)) {
    // Copied into this realm, so that they compare with the test's own values.
    handlers[name] = { postMessage: (value) => posted[name].push(JSON.parse(JSON.stringify(value))) };
  }
  let domain = host;
  let listener = null;
  class Document {
    addEventListener(type, f) {
      if (type === 'quorin:post') listener = f;
    }
  }
  Object.defineProperty(Document.prototype, 'domain', { get: () => domain, configurable: true });
  const context = { Document, document: new Document(), self: { origin } };
  context.window = context;
  context.top = top ? context : {};
  context.window.top = context.top;
  context.webkit = { messageHandlers: handlers };
  vm.createContext(context);
  vm.runInContext(script('domain_watch.js'), context);
  return {
    context,
    posted,
    post: (detail) => listener({ detail }),
    relax: (to) => { domain = to; },
  };
}

test('the main frame relay passes texts until the document is relaxed, and says so once', () => {
  const w = world({ origin: 'http://a.localhost:8080', host: 'a.localhost', top: true });
  vm.runInContext(script('relay.js'), w.context);
  w.post('one');
  w.post({ joined: 'two\0three' });
  assert.deepEqual(w.posted.external, ['one']);
  assert.deepEqual(w.posted.externalbatch, ['two\0three']);

  w.relax('localhost');
  w.post('four');
  w.post({ joined: 'five\0six' });
  assert.deepEqual(w.posted.external, ['one']);
  assert.deepEqual(w.posted.externalbatch, ['two\0three']);
  assert.deepEqual(w.posted.externalrefused, [['http://a.localhost:8080', 'localhost']]);
});

test('the frame relay of an allowed origin passes texts until the document is relaxed', () => {
  const w = world({ origin: 'http://a.localhost:8080', host: 'a.localhost', top: false });
  vm.runInContext(script('frame_relay.js') + '(["http://a.localhost:8080"]);', w.context);
  w.post('one');
  assert.deepEqual(w.posted.externalframe, [['http://a.localhost:8080', 'one']]);

  w.relax('localhost');
  w.post('two');
  w.post('three');
  assert.deepEqual(w.posted.externalframe, [['http://a.localhost:8080', 'one']]);
  assert.deepEqual(w.posted.externalrefused, [['http://a.localhost:8080', 'localhost']]);
});

test('a domain that reads as it started is not seen as relaxed', () => {
  // What the check cannot tell: a page that set its domain to its own host.
  const w = world({ origin: 'http://127.0.0.1:8080', host: '127.0.0.1', top: true });
  vm.runInContext(script('relay.js'), w.context);
  w.relax('127.0.0.1');
  w.post('one');
  assert.deepEqual(w.posted.external, ['one']);
  assert.deepEqual(w.posted.externalrefused, []);
});
