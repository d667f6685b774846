// Marbleway driven through WebDriver in its real window: the logo's click fetches the greeting
// from the backend, and the router goes to About and back. Clicks go through an executed script:
// Debian's WebKit answers WebDriver's pointer actions with "unsupported operation".
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { basename } from 'node:path';
import { after, before, test } from 'node:test';
import { Builder, By, until } from 'selenium-webdriver';
import { startDriver } from './driver.mjs';

const marbleway = process.env.MARBLEWAY;
let server;
let driver;

before(async () => {
  server = await startDriver();
  // sample: session
  driver = await new Builder()
    .usingServer(server.url) // where WebKitWebDriver listens
    .withCapabilities({
      browserName: basename(marbleway), // the driver names the browser after its file
      'webkitgtk:browserOptions': {
        binary: marbleway, // the application's executable
        args: ['--automation'], // lets the driver control the window
      },
    })
    .build();
  // end sample
});

// Bounded: a session end that hangs fails here, with the reason, rather than at ctest's limit.
function within(ms, what, promise) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took more than ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

after(async () => {
  try {
    // Ending the session closes the window, which ends the application.
    if (driver) await within(30000, 'ending the session', driver.quit());
  } finally {
    await server?.stop();
  }
});

// Clicks through the page: works with every WebKit build.
async function click(element) {
  await driver.executeScript('arguments[0].click()', element);
}

test('the logo fetches the greeting from the backend', async () => {
  // sample: greeting
  const logo = await driver.wait(until.elementLocated(By.css('.home img')), 10000);
  const heading = await driver.findElement(By.css('.hello h1'));
  assert.equal(await heading.getText(), 'Click the Icon');
  await click(logo);
  await driver.wait(until.elementTextIs(heading, 'Hello World!'), 10000);
  // end sample
});

// WebDriver's title is the page's <title>; the window's own title (AppConfig's Title, or what
// the backend set) is the toolkit's, read here from the display.
test('the window title is read from the display, not from WebDriver', async () => {
  assert.equal(await driver.getTitle(), ''); // Marbleway's page has no <title>
  // sample: window-title
  // Every visible window of the application (its window class is the executable's name).
  const windowTitles = () => execFileSync('xdotool',
    ['search', '--onlyvisible', '--class', basename(marbleway), 'getwindowname', '%@'],
    { encoding: 'utf8' }).trim().split('\n');
  assert.deepEqual(windowTitles(), ['Marbleway']);
  // end sample
});

test('About and back', async () => {
  await click(await driver.findElement(By.linkText('About')));
  const about = await driver.wait(until.elementLocated(By.css('.about h1')), 10000);
  assert.equal(await about.getText(), 'This is an about page');
  await click(await driver.findElement(By.linkText('Home')));
  await driver.wait(until.elementLocated(By.css('.home img')), 10000);
  assert.equal(await driver.executeScript('return typeof window.backend.basic'), 'function');
});

// The commands the testing guide lists: reads, scripts and pictures work; input does not on
// Debian's WebKit, where it must fail as "unsupported operation" rather than hang or pass.
test('which commands work', async (t) => {
  const logo = await driver.findElement(By.css('.home img'));
  const link = await driver.findElement(By.linkText('About'));
  const png = /^iVBORw0KGgo/; // base64 of a PNG's signature
  const works = [
    ['find by XPath', async () => assert.equal(
      await driver.findElement(By.xpath('//div[@id="nav"]/a[2]')).getText(), 'About')],
    ['find several', async () => assert.equal(
      (await driver.findElements(By.css('#nav a'))).length, 2)],
    ['attribute', async () => assert.equal(await logo.getAttribute('alt'), 'Vue logo')],
    ['property', async () => assert.equal(await logo.getProperty('tagName'), 'IMG')],
    ['CSS value', async () => assert.equal(await logo.getCssValue('height'), '400px')],
    ['element rectangle', async () => assert.equal((await logo.getRect()).height, 400)],
    ['async script', async () => assert.equal(await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.backend.basic().then(done);'),
    'Hello World!')],
    ['page screenshot', async () => assert.match(await driver.takeScreenshot(), png)],
    ['element screenshot', async () => assert.match(await logo.takeScreenshot(), png)],
    // GTK 4 tells nobody where a window is or how large it is on the screen: the engine's
    // automation answers with zeros there.
    ['window rectangle', async () => {
      const rect = await driver.manage().window().getRect();
      if (process.env.QUORIN_WEBKIT === '6.0') assert.equal(typeof rect.width, 'number');
      else assert.ok(rect.width > 0);
    }],
  ];
  for (const [name, check] of works) await t.test(name, check);

  const input = [
    ['element click', () => logo.click()],
    ['send keys', () => link.sendKeys('x')],
    ['pointer actions', () => driver.actions().move({ origin: logo }).click().perform()],
  ];
  for (const [name, command] of input) {
    await t.test(name, async (st) => {
      // A WebKit with the interactions runs the command; this one must refuse it plainly.
      try {
        await command();
        st.diagnostic('ran: this WebKit has the interactions');
      } catch (err) {
        assert.match(`${err.name} ${err.message}`, /unsupported ?operation/i);
        st.diagnostic('unsupported operation');
      }
    });
  }
});
