// An application whose page is a folder of files embedded with quorin_embed_assets (app/): the
// page checks for itself what front-end builds rely on and reports to the backend, in the window
// and, through the bridge, in Chromium. With QUORIN_INSTALL_FROM set, the application is first
// built on its own against quorin installed from that build tree, and built again as its folder
// changes.
//   FOLDER_APP, FOLDER_APP_BRIDGE: the executables (in-tree runs)
//   QUORIN_INSTALL_FROM, CMAKE, CMAKE_GENERATOR, CXX: the run against the installed package
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridge, startProcess, stop, waitForLine } from '../bridge/processes.mjs';
import { eventually, launchChromium } from '../../quorin/assets/test/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const withDisplay = path.join(here, '../../scripts/with-display.sh');

const everyCheck = ['module', 'dynamicImport', 'image', 'font', 'json', 'xhr', 'streamingWasm', 'notFound',
  'range', 'largeFile', 'secureContext', 'escapes', 'historyRoute', 'historyState', 'securityPolicy', 'origin'];

function assertChecks(line, names) {
  const results = JSON.parse(line.slice(line.indexOf('assets: ') + 'assets: '.length));
  for (const name of names) assert.equal(results[name], true, `${name}: ${results[name]}`);
}

async function runWindow(executable) {
  const app = startProcess(withDisplay, [executable], {});
  try {
    const line = await waitForLine(app, /^assets: /, 60000, 'the page to report its checks');
    assertChecks(line, everyCheck);
    // Report closes the window: the program ends by itself, and well.
    await eventually(() => app.exit, 15000, 'the program to end');
    assert.equal(app.exit.code, 0, app.errors);
  } finally {
    await stop(app);
  }
}

function get(port, pathname, host) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: pathname, headers: { Host: host } }, (answer) => {
      let body = '';
      answer.on('data', (chunk) => { body += chunk; });
      answer.on('end', () => resolve({ status: answer.statusCode, headers: answer.headers, body }));
    }).on('error', reject);
  });
}

describe('a page made of files', { concurrency: false }, () => {
  if (process.env.FOLDER_APP) {
    test('in the window', () => runWindow(process.env.FOLDER_APP));
  }

  if (process.env.FOLDER_APP_BRIDGE) {
    let browser;
    let bridge;
    after(async () => {
      await browser?.close();
      await stop(bridge);
    });

    test('through the bridge, in Chromium, with the Host checked', async () => {
      bridge = await startBridge(process.env.FOLDER_APP_BRIDGE, 0);
      const root = await get(bridge.port, '/', `127.0.0.1:${bridge.port}`);
      assert.equal(root.status, 200);
      assert.equal(root.headers['content-type'], 'text/html; charset=utf-8');
      assert.match(root.body, /<head><script src="\/quorin\/bridge_client.js" data-address="\/bridge"><\/script>/);
      // A name that leads elsewhere (DNS rebinding) gets nothing of the folder.
      assert.equal((await get(bridge.port, '/', 'attacker.example')).status, 403);
      assert.equal((await get(bridge.port, '/data.json', `attacker.example:${bridge.port}`)).status, 403);

      browser = await launchChromium();
      const page = await (await browser.newContext()).newPage();
      await page.goto(`http://127.0.0.1:${bridge.port}/`);
      const line = await waitForLine(bridge, /^assets: /, 30000, 'the page to report its checks');
      // The page's origin is the bridge's here, not the window's scheme, and the bridge sends no
      // policy (its client evaluates what the backend sends).
      assertChecks(line, everyCheck.filter((name) => name !== 'origin' && name !== 'securityPolicy'));
    });
  }

  if (process.env.QUORIN_INSTALL_FROM) {
    test('built against the installed package', async () => {
      const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quorin-folder-app-'));
      try {
        const cmake = process.env.CMAKE || 'cmake';
        const prefix = path.join(tmp, 'prefix');
        const build = path.join(tmp, 'build');
        execFileSync(cmake, ['--install', process.env.QUORIN_INSTALL_FROM, '--prefix', prefix], { stdio: 'pipe' });
        execFileSync(cmake, ['-S', path.join(here, 'app'), '-B', build, '-G', process.env.CMAKE_GENERATOR || 'Ninja',
          `-DCMAKE_PREFIX_PATH=${prefix}`, `-DCMAKE_CXX_COMPILER=${process.env.CXX || 'g++'}`,
          '-DCMAKE_BUILD_TYPE=RelWithDebInfo'], { stdio: 'pipe' });
        const buildApp = () => execFileSync(cmake, ['--build', build, '-j', '4', '--target', 'folder-app'],
          { encoding: 'utf8' });
        buildApp();
        await runWindow(path.join(build, 'folder-app'));

        // The folder is embedded again when one of its files changes or a file is added, and only
        // then.
        const table = path.join(build, 'quorin_assets', 'folder_app_page', 'assets.cpp');
        const site = path.join(build, 'site');
        assert.doesNotMatch(buildApp(), /Embedding the files/);
        fs.appendFileSync(path.join(site, 'data.json'), ' ');
        const before = fs.readFileSync(table, 'utf8');
        assert.match(buildApp(), /Embedding the files/);
        assert.notEqual(fs.readFileSync(table, 'utf8'), before, 'the changed file was not embedded again');
        fs.writeFileSync(path.join(site, 'added.txt'), 'added');
        assert.match(buildApp(), /Embedding the files/);
        assert.match(fs.readFileSync(table, 'utf8'), /\{"added\.txt", quorin_assets_folder_app_page_\d+, 5u\}/);
      } finally {
        fs.rmSync(tmp, { recursive: true, force: true });
      }
    });
  }
});
