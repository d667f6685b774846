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
    await eventually(() => server.connections[0]?.received.length >= 1, 3000, 'first session');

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
  } finally {
    await page.close();
    await server.stop();
  }
});
