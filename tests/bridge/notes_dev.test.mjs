// The notes example's development loop as a developer meets it, in Chromium: the framework's dev
// launcher runs notes-bridge and the Vite dev server of the TypeScript page; a note added in the
// page reaches the backend and comes back through the store; a rebuilt backend is restarted under
// the open page, which goes on working. NOTES_BRIDGE names the executable.
import { chmodSync, closeSync, copyFileSync, mkdtempSync, openSync, readFileSync, renameSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, launchChromium } from '../../quorin/assets/test/chromium.mjs';
import { startProcess, stop, waitForLine } from './processes.mjs';

const repo = fileURLToPath(new URL('../../', import.meta.url));
const notesBridge = process.env.NOTES_BRIDGE;
let browser;
let dev;
let slowDev;

before(async () => { browser = await launchChromium(); });
after(async () => {
  await browser?.close();
  await stop(dev);
  await stop(slowDev);
});

// The backend needs a fixed port, which the proxy finds again after each restart.
async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

test('notes-dev: the page in a browser against the backend, across a rebuild', async () => {
  dev = startProcess(process.execPath, [`${repo}quorin/assets/quorin_dev.mjs`, '--backend', notesBridge,
    '--root', `${repo}examples/notes/frontend`, '--vite-from', `${repo}frontend`, '--port', '0'], {
    env: { ...process.env, QUORIN_BRIDGE_ADDRESS: `127.0.0.1:${await freePort()}`, NO_COLOR: '1' },
  });
  const pageLine = await waitForLine(dev, /quorin: page +http:\/\/\S+/, 20000, 'the page address');
  const backendLine = await waitForLine(dev, /quorin: backend +\S+ on ws:\/\/127\.0\.0\.1:\d+\/bridge \(pid \d+\)/, 1000,
    'the backend address');
  const firstPid = /\(pid (\d+)\)/.exec(backendLine)[1];
  const url = /(http:\/\/\S+)/.exec(pageLine)[1];

  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  const items = () => page.evaluate(() => [...document.querySelectorAll('li')].map((li) => li.firstChild.textContent))
    .catch(() => null);
  const status = () => page.evaluate(() => document.querySelector('.status')?.textContent ?? null).catch(() => null);
  await eventually(async () => (await status()) === 'No notes yet', 15000, 'the notes page');
  await page.fill('input', 'first');
  await page.click('button.add');
  await eventually(async () => (await status()) === 'Added “first”: 1 note', 5000, 'the first note');
  assert.deepEqual(await items(), ['first']);

  // A rebuild replaces the executable; the launcher restarts it and the page reconnects.
  copyFileSync(notesBridge, `${notesBridge}.rebuilt`);
  renameSync(`${notesBridge}.rebuilt`, notesBridge);
  const restarted = await waitForLine(dev, /quorin: backend restarted \(pid \d+\)/, 15000, 'the backend restarted');
  assert.notEqual(/\(pid (\d+)\)/.exec(restarted)[1], firstPid);
  await eventually(() => dev.lines.filter((l) => l.includes('[Bridge] Connection from frontend accepted')).length === 2,
    10000, 'the page to reconnect');
  // The new backend starts with no notes; the page's listeners and store subscriber still work.
  await page.fill('input', 'second');
  await page.click('button.add');
  await eventually(async () => (await status()) === 'Added “second”: 1 note', 5000, 'a note after the restart');
  assert.deepEqual(await items(), ['second']);
  assert.deepEqual(errors, []);
  await page.close();
});

// A linker writes a new file in pieces and makes it executable last: started too early it fails
// (EACCES, or ETXTBSY while still open). The pauses are longer than the launcher's quiet period
// for a file that is still being written.
async function linkSlowly(source, target) {
  const bytes = readFileSync(source);
  rmSync(target); // a new file, as linkers make: the running backend keeps the old one
  const fd = openSync(target, 'w', 0o644);
  const pieces = 4;
  const size = Math.ceil(bytes.length / pieces);
  for (let i = 0; i < pieces; ++i) {
    writeSync(fd, bytes.subarray(i * size, (i + 1) * size));
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  closeSync(fd);
  chmodSync(target, 0o755);
}

test('notes-dev: a backend linked slowly restarts once, when complete, and the page is told', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'quorin-dev-'));
  const backend = join(dir, 'notes-bridge');
  copyFileSync(notesBridge, backend);
  chmodSync(backend, 0o755);
  try {
    slowDev = startProcess(process.execPath, [`${repo}quorin/assets/quorin_dev.mjs`, '--backend', backend,
      '--root', `${repo}examples/notes/frontend`, '--vite-from', `${repo}frontend`, '--port', '0'], {
      env: { ...process.env, QUORIN_BRIDGE_ADDRESS: `127.0.0.1:${await freePort()}`, NO_COLOR: '1' },
    });
    const pageLine = await waitForLine(slowDev, /quorin: page +http:\/\/\S+/, 20000, 'the page address');
    const page = await browser.newPage();
    await page.goto(/(http:\/\/\S+)/.exec(pageLine)[1]);
    const status = () => page.evaluate(() => document.querySelector('.status')?.textContent ?? null).catch(() => null);
    await eventually(async () => (await status()) === 'No notes yet', 15000, 'the notes page');
    await page.evaluate(() => {
      window.__restarts = 0;
      window.quorin.Events.On('quorin:backend-restarted', () => { window.__restarts += 1; });
    });

    await linkSlowly(notesBridge, backend);
    await waitForLine(slowDev, /quorin: backend restarted \(pid \d+\)/, 15000, 'the backend restarted');
    await eventually(() => page.evaluate(() => window.__restarts === 1), 10000, 'the page told of the restart');
    await page.fill('input', 'after');
    await page.click('button.add');
    await eventually(async () => (await status()) === 'Added “after”: 1 note', 5000, 'a note after the restart');

    const output = slowDev.lines.join('\n') + slowDev.errors;
    assert.equal(slowDev.lines.filter((l) => /backend restarted/.test(l)).length, 1, output);
    assert.doesNotMatch(output, /EACCES|ETXTBSY|could not start|pid undefined/);
    assert.equal(await page.evaluate(() => window.__restarts), 1);
    await page.close();
  } finally {
    await stop(slowDev);
    rmSync(dir, { recursive: true, force: true });
  }
});
