// Front-end development against the real backend, as a developer does it: the bridge build of
// Marbleway, the front-end's Vite dev server with the bridge client, and Chromium opening the page.
// MARBLEWAY_BRIDGE names the bridge executable (default: build/marbleway-bridge).
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, launchChromium } from '../../quorin/assets/test/chromium.mjs';
import { logEntries, startBridge as startBridgeBuild, startProcess, stop, waitForLine } from './processes.mjs';

const repo = fileURLToPath(new URL('../../', import.meta.url));
const frontend = fileURLToPath(new URL('../../frontend/', import.meta.url));
const bridgeExecutable = process.env.MARBLEWAY_BRIDGE || `${repo}build/marbleway-bridge`;

// The bridge build, listening on 127.0.0.1:`port` (0: a free port); resolves once it serves.
const startBridge = (port) => startBridgeBuild(bridgeExecutable, port);

// The dev server may reload the page once while it prepares dependencies; a read that meets the
// reload is simply not there yet.
const heading = (page) => page.evaluate(() => document.querySelector('.hello h1')?.textContent ?? null)
  .catch(() => null);

describe('Marbleway in a browser through the development bridge', () => {
  let browser;
  let bridge;
  let vite;
  let url;
  let foreign;

  before(async () => {
    bridge = await startBridge(0);
    // The dev server's own command line, on a free port; the page finds the bridge through the
    // same variable the bridge listens on.
    vite = startProcess(process.execPath, ['node_modules/vite/bin/vite.js', '--port', '0', '--strictPort',
      '--clearScreen', 'false'], {
      cwd: frontend,
      env: { ...process.env, QUORIN_BRIDGE_ADDRESS: `127.0.0.1:${bridge.port}`, NO_COLOR: '1' },
    });
    const local = await waitForLine(vite, /Local:\s+http:\/\/\S+/, 15000, 'the dev server address');
    url = /(http:\/\/\S+)/.exec(local)[1];
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await stop(vite);
    await stop(bridge);
    foreign?.close();
  });

  // A fresh page of its own (no shared cache or storage), with every page error collected.
  async function openMarbleway() {
    const context = await browser.newContext();
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.text()} (${m.location().url})`);
    });
    await page.goto(url);
    await eventually(async () => (await heading(page)) === 'Click the Icon', 15000, 'the Home view');
    return { page, problems };
  }

  test('a click on the logo shows "Hello World!" from the backend, on a second page too', async () => {
    const first = await openMarbleway();
    // The page talks to its own origin; the dev server proxies /quorin/ to the bridge.
    assert.equal(await first.page.evaluate(() => window.quorinbridge.websocket.url),
      `${url.replace(/^http/, 'ws')}quorin/bridge`);
    // Dark, as in the window: the application's colour, from the bridge.
    assert.equal(await first.page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor),
      'rgb(19, 19, 19)');
    await first.page.click('.home img');
    await eventually(async () => (await heading(first.page)) === 'Hello World!', 5000, 'the answer');

    const second = await openMarbleway();
    await second.page.click('.home img');
    await eventually(async () => (await heading(second.page)) === 'Hello World!', 5000, 'the answer on page 2');

    // Two sessions; the first page still gets its answers after the second joined.
    const accepted = logEntries(bridge).filter(([, m]) => m.startsWith('[Bridge] Connection from frontend accepted'));
    assert.equal(accepted.length, 2);
    assert.deepEqual(await first.page.evaluate(() => window.backend.basic()), 'Hello World!');
    assert.deepEqual([first.problems, second.problems], [[], []]);
    await first.page.context().close();
    await second.page.context().close();
  });

  test('a page from another origin cannot open the bridge: 403 and a logged refusal', async () => {
    // A page on another loopback address is another origin, like any site the developer visits.
    foreign = createServer((req, res) => {
      res.setHeader('Content-Type', 'text/html');
      res.end('<!DOCTYPE html><title>foreign</title>');
    });
    await new Promise((resolve, reject) => {
      foreign.once('error', reject);
      foreign.listen(0, '127.0.0.2', resolve);
    });
    const foreignOrigin = `http://127.0.0.2:${foreign.address().port}`;

    const context = await browser.newContext();
    const page = await context.newPage();
    const socketErrors = [];
    page.on('websocket', (ws) => ws.on('socketerror', (message) => socketErrors.push(message)));
    await page.goto(`${foreignOrigin}/`);

    const outcome = await page.evaluate((address) => new Promise((resolve) => {
      const socket = new WebSocket(address);
      let opened = false;
      socket.onopen = () => { opened = true; };
      socket.onclose = (e) => resolve({ opened, code: e.code });
    }), `ws://127.0.0.1:${bridge.port}/bridge`);
    assert.deepEqual(outcome, { opened: false, code: 1006 });

    const refusal = await eventually(() => logEntries(bridge).find(([, m]) => m.startsWith('[Bridge] Refused connection')),
      5000, 'the logged refusal');
    assert.match(refusal[1], new RegExp(`^\\[Bridge\\] Refused connection from 127\\.0\\.0\\.1:\\d+: Origin '${
      foreignOrigin.replace(/\./g, '\\.')}' is not allowed \\(QUORIN_BRIDGE_ORIGINS admits more\\)$`));
    assert.equal(refusal[0], 'warning');
    await eventually(() => socketErrors.length > 0, 2000, 'the handshake failure');
    assert.deepEqual(socketErrors, ['Error during WebSocket handshake: Unexpected response code: 403']);
    await context.close();
  });

  test('SIGINT shuts the bridge build down in order with status 0; a restarted backend is found again', async () => {
    const { page, problems } = await openMarbleway();
    const port = bridge.port;
    // The bridge ends the session with a close frame, so the page sees a clean close.
    await page.evaluate(() => {
      window.__closed = null;
      window.quorinbridge.websocket.addEventListener('close', (e) => {
        window.__closed = { code: e.code, wasClean: e.wasClean };
      });
    });

    bridge.child.kill('SIGINT');
    await eventually(() => bridge.exit, 5000, 'the bridge to exit');
    assert.deepEqual(bridge.exit, { code: 0, signal: null });
    const messages = logEntries(bridge).map(([level, m]) => `${level} ${m}`);
    const order = ['debug [App] SIGNAL CAUGHT! Starting Shutdown', 'debug [Bridge] Shutting down',
      'debug [App] Shutting down', 'debug [Bind] Shutdown called', 'debug [IPC] Shutdown called',
      'debug [Events] Shutting Down', 'debug [App] Cleanly Shutdown'];
    assert.deepEqual(messages.filter((m) => order.includes(m)), order);
    assert.equal(messages.at(-1), 'debug [App] Cleanly Shutdown');
    assert.deepEqual(messages.filter((m) => /^(error|fatal|panic) /.test(m)), []);

    const closed = await eventually(() => page.evaluate(() => window.__closed), 2000, 'the page to see the close');
    assert.deepEqual(closed, { code: 1000, wasClean: true });

    // The page reconnects to the backend started again on the same address.
    bridge = await startBridge(port);
    await eventually(() => page.evaluate(() => window.quorinbridge.websocket.readyState === WebSocket.OPEN),
      5000, 'the page to reconnect');
    assert.equal(await page.evaluate(() => window.backend.basic()), 'Hello World!');
    // The reconnecting attempts while the backend was away are not page errors of the front-end.
    assert.deepEqual(problems.filter((p) => !p.startsWith('WebSocket connection to')), []);
    await page.context().close();
  });
});
