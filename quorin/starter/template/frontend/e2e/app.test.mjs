// @TITLE@ in its real window, driven through WebKitWebDriver: the page calls the backend, hears
// its event and sets the store. APP names the executable (ctest sets it). Clicks go through an
// executed script, since Debian's WebKit has no WebDriver pointer input.
import assert from 'node:assert/strict';
import { basename } from 'node:path';
import { after, before, test } from 'node:test';
import { Builder, By, until } from 'selenium-webdriver';
import { startDriver } from './driver.mjs';

const app = process.env.APP;
let server;
let driver;

before(async () => {
  server = await startDriver();
  driver = await new Builder()
    .usingServer(server.url)
    .withCapabilities({
      browserName: basename(app), // the driver names the browser after its file
      'webkitgtk:browserOptions': { binary: app, args: ['--automation'] },
    })
    .build();
});

after(async () => {
  try {
    await driver?.quit(); // closes the window, which ends the application
  } finally {
    await server?.stop();
  }
});

const click = (element) => driver.executeScript('arguments[0].click()', element);

test('a todo goes to the backend and comes back, done and filtered', async () => {
  const input = await driver.wait(until.elementLocated(By.css('input[type=text]')), 10000);
  const status = await driver.findElement(By.css('.status'));
  await driver.executeScript('arguments[0].value = arguments[1]', input, 'milk');
  await click(await driver.findElement(By.css('button.add')));
  await driver.wait(until.elementTextIs(status, '1 item, 1 left'), 10000);
  const item = await driver.wait(until.elementLocated(By.css('li span')), 10000);
  assert.equal(await item.getText(), 'milk');

  await click(await driver.findElement(By.css('li')));
  await driver.wait(until.elementTextIs(status, '1 item, 0 left'), 10000);

  // The store: the backend lists only what the page's filter shows.
  await click(await driver.findElement(By.css('input[value=open]')));
  await driver.wait(async () => (await driver.findElements(By.css('li'))).length === 0, 10000, 'the open items');
  await click(await driver.findElement(By.css('input[value=done]')));
  await driver.wait(async () => (await driver.findElements(By.css('li'))).length === 1, 10000, 'the done items');

  // A rejection holds the backend's error text.
  const rejection = await driver.executeAsyncScript(
    'const done = arguments[0]; window.backend.Todos.Toggle(5).then(() => done("resolved"), done);');
  assert.equal(rejection, 'there is no todo 5');
});
