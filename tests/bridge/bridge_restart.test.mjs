// A backend restarted under an open page, in Chromium: a bridge build (restart-probe) runs, is
// stopped with SIGINT and started again on the same address with one function more and one
// less. The page loads the bridge client from the bridge itself, and registers its listeners,
// store subscriber and heartbeat only once, before the restart. RESTART_PROBE names the executable.
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, launchChromium } from '../../quorin/assets/test/chromium.mjs';
import { startBridge, stop } from './processes.mjs';

const probe = process.env.RESTART_PROBE;
let browser;
let pageServer;
let bridge;

before(async () => { browser = await launchChromium(); });
after(async () => {
  await browser?.close();
  await stop(bridge);
  pageServer?.close();
});

// A page of this machine's own, as a dev server would serve it: the bridge client first.
async function servePage(bridgePort) {
  const html = '<!DOCTYPE html><html><head><title>restart</title></head><body>' +
    `<script src="http://127.0.0.1:${bridgePort}/quorin/bridge_client.js"` +
    ` data-address="ws://127.0.0.1:${bridgePort}/bridge"></script></body></html>`;
  pageServer = createServer((req, res) => {
    res.setHeader('Content-Type', 'text/html');
    res.end(html);
  });
  await new Promise((resolve) => pageServer.listen(0, '127.0.0.1', resolve));
  return `http://127.0.0.1:${pageServer.address().port}/`;
}

const settled = (page, name) => eventually(() => page.evaluate((n) => window.__settled[n], name), 5000,
  `the call ${name} to settle`);

test('listeners, counts, a store subscriber and a heartbeat outlive a backend restart; every call settles', async () => {
  bridge = await startBridge(probe, 0, { PROBE_GENERATION: '1' });
  const port = bridge.port;
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(await servePage(port));
  await page.evaluate(() => new Promise((resolve) => window.quorinbridge.ready(resolve)));

  await page.evaluate(() => {
    const q = window.quorin;
    window.__heard = { pongs: [], firstThree: [], counter: [], beats: [] };
    window.__settled = {};
    window.__settle = (name, promise) => promise.then((v) => { window.__settled[name] = ['resolved', v]; },
      (e) => { window.__settled[name] = ['rejected', e instanceof Error ? e.message : e]; });
    q.Events.On('probe:pong', (generation, n) => window.__heard.pongs.push(`${generation}:${n}`));
    q.Events.OnMultiple('probe:pong', (generation, n) => window.__heard.firstThree.push(n), 3);
    q.Events.On('probe:beat:heard', (generation) => window.__heard.beats.push(generation));
    new q.Store.New('probe:counter').subscribe((value) => window.__heard.counter.push(value));
    q.Events.Heartbeat('probe:beat', 100, () => {});
    q.Events.Emit('probe:ping', 1);
    window.__settle('set5', window.backend.Probe.SetCounter(5));
  });
  await eventually(() => page.evaluate(() => window.__heard.pongs.length === 1 &&
    window.__heard.counter.length === 1 && window.__heard.beats.includes('1')), 5000, 'the first backend answering');
  await page.evaluate(() => { window.__settle('pending', window.backend.Probe.Hang()); });
  await eventually(() => bridge.lines.some((l) => l.includes('main.Probe.Hang')), 5000, 'the pending call to arrive');

  bridge.child.kill('SIGINT');
  await eventually(() => bridge.exit, 5000, 'the first backend to exit');
  assert.deepEqual(await settled(page, 'pending'), ['rejected', 'the backend closed the connection']);
  await page.evaluate(() => { window.__settle('down', window.backend.onlyBefore()); });
  assert.deepEqual(await settled(page, 'down'), ['rejected', 'the backend closed the connection']);

  bridge = await startBridge(probe, port, { PROBE_GENERATION: '2' });
  await eventually(() => page.evaluate(() => typeof window.backend.onlyAfter === 'function'), 5000,
    'the page to reconnect and get the new bindings');
  await eventually(() => page.evaluate(() => window.__heard.beats.includes('2')), 5000,
    'the heartbeat to reach the new backend');
  for (const n of [2, 3, 4]) {
    await page.evaluate((value) => window.quorin.Events.Emit('probe:ping', value), n);
    await eventually(() => page.evaluate((count) => window.__heard.pongs.length === count, n), 5000, `pong ${n}`);
  }
  await page.evaluate(() => {
    window.__settle('set9', window.backend.Probe.SetCounter(9));
    window.__settle('after', window.backend.onlyAfter());
    window.__settle('before', window.backend.onlyBefore());
  });
  await eventually(() => page.evaluate(() => window.__heard.counter.length === 2), 5000, 'the store change');

  const heard = await page.evaluate(() => window.__heard);
  assert.deepEqual(heard.pongs, ['1:1', '2:2', '2:3', '2:4']);
  assert.deepEqual(heard.firstThree, [1, 2, 3]);
  assert.deepEqual(heard.counter, [5, 9]);
  assert.deepEqual(await settled(page, 'after'), ['resolved', 'after']);
  assert.deepEqual(await settled(page, 'before'), ['rejected', "Invalid function name 'main.onlyBefore'"]);
  // As in the window, the page is painted in the application's colour unless it says otherwise.
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor),
    'rgb(16, 32, 48)');
  assert.deepEqual(errors, []);
  await page.close();
});
