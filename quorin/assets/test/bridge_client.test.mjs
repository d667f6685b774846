// The bridge client in headless Chromium against a stand-in bridge endpoint: it evaluates the
// runtime it is sent, makes the bindings, routes results and events, and reconnects.
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, launchChromium } from './chromium.mjs';
import { startBridgeServer } from './ws_server.mjs';

const runtime = readFileSync(new URL('../runtime.js', import.meta.url), 'utf8');
const client = readFileSync(new URL('../bridge_client.js', import.meta.url), 'utf8');
const hex = (record) => Buffer.from(JSON.stringify(record), 'utf8').toString('hex');
const notify = (name, values) => `nwindow.quorin._.Notify('${name}',${JSON.stringify(JSON.stringify(values))})`;

let browser;
before(async () => { browser = await launchChromium(); });
after(async () => { await browser?.close(); });

// What the backend sends when a session starts.
function greet(connection) {
  connection.send('w' + runtime);
  connection.send('bmain.basic');
  connection.send('bmain.Greeter.Hello');
  connection.send(notify('quorin:bridge:session:started', ['127.0.0.1:1']));
}

test('a session loads the runtime and bindings, then carries calls and events', async () => {
  const server = await startBridgeServer(greet);
  const page = await browser.newPage();
  try {
    await page.setContent('<!DOCTYPE html><html><head></head><body><div id="app"></div></body></html>');
    await page.evaluate((address) => {
      window.QUORIN_BRIDGE_ADDRESS = address;
      window.__readyRan = [];
    }, server.address);
    await page.addScriptTag({ content: client });
    // Registered before the session has started: runs once the bindings are in.
    await page.evaluate(() => window.quorinbridge.ready(() => {
      window.__readyRan.push([typeof window.backend.basic, typeof window.backend.Greeter.Hello]);
    }));
    await eventually(() => page.evaluate(() => window.__readyRan.length === 1), 3000, 'ready');
    assert.deepEqual(await page.evaluate(() => window.__readyRan), [['function', 'function']]);

    const [session] = server.connections;
    await eventually(() => session.received.length >= 1, 2000, 'quorin:loaded');
    assert.equal(session.received[0], '{"type":"event","payload":{"name":"quorin:loaded","data":"[]"}}');

    await page.evaluate(() => {
      window.__heard = [];
      window.quorin.Events.On('tick', (...values) => window.__heard.push(values));
      window.__answer = window.backend.basic(1, 'two');
    });
    await eventually(() => session.received.length >= 2, 2000, 'the call');
    const call = JSON.parse(session.received[1]);
    assert.deepEqual(call.payload, { bindingName: 'main.basic', data: '[1,"two"]' });
    session.send('c' + hex({ callbackid: call.callbackID, data: 'Hello World!' }));
    assert.equal(await page.evaluate(() => window.__answer), 'Hello World!');

    session.send(notify('tick', [3, { a: 'b' }]));
    await eventually(() => page.evaluate(() => window.__heard.length === 1), 2000, 'the event');
    assert.deepEqual(await page.evaluate(() => window.__heard), [[3, { a: 'b' }]]);

    // Registered after the start: runs at once.
    assert.equal(await page.evaluate(() => {
      let ran = false;
      window.quorinbridge.ready(() => { ran = true; });
      return ran;
    }), true);
  } finally {
    await page.close();
    await server.stop();
  }
});

test('when the backend goes away the client reconnects and is served afresh', async () => {
  const server = await startBridgeServer(greet);
  const page = await browser.newPage();
  try {
    await page.setContent('<!DOCTYPE html><html><head></head><body></body></html>');
    await page.evaluate((address) => { window.QUORIN_BRIDGE_ADDRESS = address; }, server.address);
    await page.addScriptTag({ content: client });
    await page.evaluate(() => window.quorinbridge.ready(() => {
      window.__told = [];
      window.quorin.Events.On('quorin:bridge:session:started', () => window.__told.push('started'));
      window.quorin.Events.On('quorin:backend-restarted', (...data) => window.__told.push(['restarted', ...data]));
    }));
    await eventually(() => server.connections[0]?.received.length >= 1, 3000, 'first session');
    // The first session is no restart.
    assert.deepEqual(await page.evaluate(() => window.__told.filter((t) => t !== 'started')), []);
    await page.evaluate(() => { window.__told.length = 0; });

    server.connections[0].close();
    await eventually(() => server.connections.length === 2 && server.connections[1].received.length >= 1,
      5000, 'a second session');
    const second = server.connections[1];
    assert.equal(second.received[0], '{"type":"event","payload":{"name":"quorin:loaded","data":"[]"}}');

    await page.evaluate(() => { window.__answer = window.backend.basic(); });
    await eventually(() => second.received.length >= 2, 2000, 'the call on the new socket');
    const call = JSON.parse(second.received[1]);
    second.send('c' + hex({ callbackid: call.callbackID, data: 'again' }));
    assert.equal(await page.evaluate(() => window.__answer), 'again');
    assert.equal(server.connections[0].received.length, 1);
    // The page is told of the reconnection once, after the new session's first event.
    assert.deepEqual(await page.evaluate(() => window.__told), ['started', ['restarted']]);
  } finally {
    await page.close();
    await server.stop();
  }
});

// The backend is restarted with one binding less and one more: only the connection is replaced.
test('a reconnect keeps listeners, counts, heartbeats, stores and settles every call', async () => {
  const server = await startBridgeServer((connection) => {
    connection.send('w' + runtime);
    connection.send('bmain.basic');
    connection.send(server.connections.length === 1 ? 'bmain.Old.Gone' : 'bmain.Fresh');
    connection.send(notify('quorin:bridge:session:started', ['127.0.0.1:1']));
  });
  const page = await browser.newPage();
  try {
    await page.setContent('<!DOCTYPE html><html><head></head><body></body></html>');
    await page.evaluate((address) => { window.QUORIN_BRIDGE_ADDRESS = address; }, server.address);
    await page.addScriptTag({ content: client });
    await page.evaluate(() => new Promise((resolve) => window.quorinbridge.ready(resolve)));
    await page.evaluate(() => {
      const q = window.quorin;
      window.__heard = { always: [], twice: [], store: [], sent: 0 };
      q.Events.On('tick', (n) => window.__heard.always.push(n));
      q.Events.OnMultiple('tick', (n) => window.__heard.twice.push(n), 2);
      q._.AddIPCListener(() => { window.__heard.sent++; });
      new q.Store.New('counter').subscribe((v) => window.__heard.store.push(v));
      q.Events.Heartbeat('beat', 50, () => {});
      window.__gone = window.backend.Old.Gone;
      window.__settled = {};
      const settle = (name, promise) => promise.then((v) => { window.__settled[name] = ['resolved', v]; },
        (e) => { window.__settled[name] = ['rejected', e instanceof Error ? e.message : e]; });
      window.__settle = settle;
      settle('pending', window.backend.basic('across'));
    });
    const first = server.connections[0];
    first.send(notify('tick', [1]));
    await eventually(() => first.received.some((m) => m.includes('across')), 2000, 'the pending call sent');

    // The backend goes away: the pending call settles at once, and so does one made while down.
    first.close();
    await eventually(() => page.evaluate(() => window.__settled.pending), 2000, 'the pending call settled');
    await page.evaluate(() => window.__settle('down', window.backend.basic('while down')));
    await eventually(() => server.connections.length === 2, 5000, 'the reconnect');
    const second = server.connections[1];
    await eventually(() => second.received.some((m) => m === '{"type":"event","payload":{"name":"beat","data":"[]"}}'),
      2000, 'the heartbeat on the new connection');

    second.send(notify('tick', [2]));
    second.send(notify('tick', [3]));
    second.send(notify('quorin:sync:store:updatedbybackend:counter', ['7']));
    await eventually(() => page.evaluate(() => window.__heard.store.length === 1), 2000, 'the store change');
    const state = await page.evaluate(() => ({
      heard: window.__heard,
      settled: window.__settled,
      fresh: typeof window.backend.Fresh,
      goneKept: window.backend.Old.Gone === window.__gone,
    }));
    assert.deepEqual(state.heard.always, [1, 2, 3]);
    assert.deepEqual(state.heard.twice, [1, 2]);
    assert.deepEqual(state.heard.store, [7]);
    assert.ok(state.heard.sent > 2);
    assert.deepEqual(state.settled, {
      pending: ['rejected', 'the backend closed the connection'],
      down: ['rejected', 'the backend closed the connection'],
    });
    assert.equal(state.fresh, 'function');
    assert.equal(state.goneKept, true);
    // The call made while down was never sent; a function the new backend lacks still calls it.
    assert.equal(second.received.some((m) => m.includes('while down')), false);
    await page.evaluate(() => { window.__gone(); });
    await eventually(() => second.received.some((m) => m.includes('"bindingName":"main.Old.Gone"')), 2000,
      'the call to the function no longer bound');
  } finally {
    await page.close();
    await server.stop();
  }
});
