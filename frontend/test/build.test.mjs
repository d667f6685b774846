// The built front-end: the exact stylesheet, a script that needs no module loading, and the page
// working in Chromium on top of the real page runtime with a fake backend.
import { readFileSync } from 'node:fs';
import { Script } from 'node:vm';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, launchChromium } from '../../quorin/assets/test/chromium.mjs';

const dist = new URL('../dist/', import.meta.url);
const jsPath = process.env.MARBLEWAY_FRONTEND_JS || new URL('marbleway.js', dist);
const cssPath = process.env.MARBLEWAY_FRONTEND_CSS || new URL('marbleway.css', dist);
const js = readFileSync(jsPath, 'utf8');
const css = readFileSync(cssPath, 'utf8');
const runtime = readFileSync(new URL('../../quorin/assets/runtime.js', import.meta.url), 'utf8');

describe('built files', () => {
  test('the stylesheet is exactly the one line', () => {
    assert.equal(css,
      '#app{font-family:Avenir,Helvetica,Arial,sans-serif;-webkit-font-smoothing:antialiased;' +
      '-moz-osx-font-smoothing:grayscale;text-align:center;color:#2c3e50}#nav{padding:30px}' +
      '#nav a{font-weight:700;color:#2c3e50}#nav a.router-link-exact-active{color:#42b983}' +
      'h3[data-v-7d381216]{margin:40px 0 0}ul[data-v-7d381216]{list-style-type:none;padding:0}' +
      'li[data-v-7d381216]{display:inline-block;margin:0 10px}a[data-v-7d381216]{color:#42b983}');
  });

  test('the script is one classic script with nothing left to load', () => {
    // Compiling as a classic script rejects import and export statements.
    assert.doesNotThrow(() => new Script(js));
    // Dynamic imports, import statements, CommonJS loading, leftover build variables, asset files.
    for (const pattern of [/\bimport\s*\(/, /\bimport\.meta\b/, /\bimport\s*[{*]/, /\bimport\s+[\w$]/,
      /\brequire\s*\(/, /process\.env/, /["'`](\.\/|\/)assets\//]) {
      const found = pattern.exec(js);
      assert.equal(found && js.slice(Math.max(0, found.index - 40), found.index + 40), null, String(pattern));
    }
    assert.ok(js.includes('data-v-7d381216'));
  });

  test('the logo is inlined as a square RGBA PNG', () => {
    const match = js.match(/data:image\/png;base64,([A-Za-z0-9+/=]+)/);
    assert.ok(match, 'no PNG data address');
    const png = Buffer.from(match[1], 'base64');
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20), png[24], png[25]], [1024, 1024, 8, 6]);
  });
});

describe('the page', () => {
  let browser;
  before(async () => { browser = await launchChromium(); });
  after(async () => { await browser?.close(); });

  // The default page shell, the runtime, the binding, the stylesheet and the script, in the
  // order the native window injects them. `main.basic` answers "Hello World!" unless
  // window.__fail is set, then it fails with "backend says no".
  async function startedPage() {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') problems.push(m.text()); });
    await page.setContent('<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">' +
      '<meta http-equiv="X-UA-Compatible" content="IE=edge"></head><body><div id="app"></div></body></html>');
    await page.evaluate(() => {
      const hex = (text) => Array.from(new TextEncoder().encode(text), (b) => b.toString(16).padStart(2, '0')).join('');
      window.__calls = 0;
      window.external = {
        invoke(text) {
          const message = JSON.parse(text);
          if (message.type !== 'call' || message.payload.bindingName !== 'main.basic') return;
          window.__calls++;
          const response = window.__fail
            ? { callbackid: message.callbackID, error: 'backend says no' }
            : { callbackid: message.callbackID, data: 'Hello World!' };
          setTimeout(() => window.quorin._.Callback(hex(JSON.stringify(response))), 0);
        },
      };
    });
    await page.evaluate(runtime);
    await page.evaluate(([style, script]) => {
      window.quorin._.NewBinding('main.basic');
      window.quorin._.InjectCSS(style);
      window.quorin._.AddScript(script, 'syncjs:1:1');
    }, [css, js]);
    return { page, problems };
  }

  const heading = (page) => page.evaluate(() => document.querySelector('.hello h1')?.textContent);
  const colour = (page, text) => page.evaluate((t) => {
    const link = Array.from(document.querySelectorAll('#nav a')).find((a) => a.textContent === t);
    return getComputedStyle(link).color;
  }, text);

  test('starts on Home with the Home link active', async () => {
    const { page, problems } = await startedPage();
    await eventually(async () => (await heading(page)) === 'Click the Icon', 2000, 'the heading');
    assert.equal(await page.evaluate(() => document.getElementById('nav').textContent), 'Home | About');
    assert.equal(await colour(page, 'Home'), 'rgb(66, 185, 131)');
    assert.equal(await colour(page, 'About'), 'rgb(44, 62, 80)');
    assert.deepEqual(await page.evaluate(() => {
      const img = document.querySelector('.home img');
      return [img.alt, img.style.height, img.src.startsWith('data:image/png;base64,'),
        document.querySelector('.hello').hasAttribute('data-v-7d381216')];
    }), ['Vue logo', '400px', true, true]);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a click on the logo shows the backend answer; About and back resets it', async () => {
    const { page, problems } = await startedPage();
    await eventually(async () => (await heading(page)) === 'Click the Icon', 2000, 'the heading');
    await page.click('.home img');
    await eventually(async () => (await heading(page)) === 'Hello World!', 2000, 'the answer');

    await page.click('#nav a:text("About")');
    await eventually(async () => (await page.evaluate(() => document.querySelector('.about h1')?.textContent))
      === 'This is an about page', 2000, 'the about page');
    assert.equal(await colour(page, 'About'), 'rgb(66, 185, 131)');
    assert.equal(await page.evaluate(() => location.href), 'about:blank');

    await page.click('#nav a:text("Home")');
    await eventually(async () => (await heading(page)) === 'Click the Icon', 2000, 'the fresh home view');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a failed call keeps the heading and logs the error with console.log', async () => {
    const { page } = await startedPage();
    await eventually(async () => (await heading(page)) === 'Click the Icon', 2000, 'the heading');
    const logged = [];
    page.on('console', (m) => logged.push([m.type(), m.text()]));
    await page.evaluate(() => { window.__fail = true; });
    await page.click('.home img');
    await eventually(() => logged.some(([, text]) => text === 'backend says no'), 2000, 'the logged error');
    assert.deepEqual(logged.find(([, text]) => text === 'backend says no'), ['log', 'backend says no']);
    assert.equal(await heading(page), 'Click the Icon');
    assert.equal(await page.evaluate(() => window.__calls), 1);
    await page.close();
  });
});
