// The gallery example in a real window (GALLERY_PROBE: the probe build): the WebAssembly sum,
// the backend's greeting, the logo and the web font on the home view; the About view loaded on
// demand; and the About route loaded again as a page of its own.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startProcess, stop, waitForLine } from '../../../tests/bridge/processes.mjs';

const withDisplay = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../../scripts/with-display.sh');

test('the gallery in a window', async () => {
  const app = startProcess(withDisplay, [process.env.GALLERY_PROBE], {});
  try {
    const reports = async (n) => {
      await waitForLine(app, /^probe /, 30000, 'a report');
      const { eventually } = await import('../../../quorin/assets/test/chromium.mjs');
      await eventually(() => app.lines.filter((l) => l.startsWith('probe ')).length >= n || app.exit, 30000,
        `${n} reports`);
      return app.lines.filter((l) => l.startsWith('probe ')).map((l) => JSON.parse(l.slice(6)));
    };
    const [home, about, reloaded] = await reports(3);
    assert.equal(home.failed, undefined);
    assert.equal(home.sum, '2 + 3 = 5 (WebAssembly)');
    assert.equal(home.greeting, 'Hello from the backend');
    assert.ok(home.logoWidth > 0, 'the logo has a width');
    assert.equal(home.font, true);
    assert.deepEqual(home.fontFaces, ['Gallery Roboto']);
    assert.equal(about.view, '/about');
    assert.equal(about.about, 'A page made of files, served from inside the program.');
    assert.equal(reloaded.reloadedAt, '/about');
    assert.equal(reloaded.about, about.about);
    await waitForLine({ get lines() { return app.exit ? ['ended'] : []; }, exit: null }, /ended/, 15000,
      'the window to close');
  } finally {
    await stop(app);
  }
});
