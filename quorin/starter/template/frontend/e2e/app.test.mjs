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

// The list is drawn anew on every change, so its elements are found by selector each time,
// inside the page, rather than held across a change.
const clickOn = (selector) => driver.executeScript('document.querySelector(arguments[0]).click()', selector);
const texts = (selector) => driver.executeScript(
  'return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', selector);
const listed = (wanted) => async () => JSON.stringify(await texts('li span')) === JSON.stringify(wanted);

test('a todo goes to the backend and comes back, done and filtered', async () => {
  const input = await driver.wait(until.elementLocated(By.css('input[type=text]')), 10000);
  const status = await driver.findElement(By.css('.status'));
  await driver.executeScript('arguments[0].value = arguments[1]', input, 'milk');
  await clickOn('button.add');
  await driver.wait(until.elementTextIs(status, '1 item, 1 left'), 10000);
  await driver.wait(listed(['milk']), 10000, 'the item listed');

  await clickOn('li');
  await driver.wait(until.elementTextIs(status, '1 item, 0 left'), 10000);

  // The store: the backend lists only what the page's filter shows.
  await clickOn('input[value=open]');
  await driver.wait(listed([]), 10000, 'no open items');
  await clickOn('input[value=done]');
  await driver.wait(listed(['milk']), 10000, 'the done item');

  // A row toggles its own todo, not the one at its place in the whole list.
  await driver.executeScript('arguments[0].value = arguments[1]', input, 'bread');
  await clickOn('button.add');
  await driver.wait(until.elementTextIs(status, '2 items, 1 left'), 10000);
  await clickOn('input[value=open]');
  await driver.wait(listed(['bread']), 10000, 'the open item');
  await clickOn('li');
  await driver.wait(until.elementTextIs(status, '2 items, 0 left'), 10000);

  // A rejection holds the backend's error text.
  const rejection = await driver.executeAsyncScript(
    'const done = arguments[0]; window.backend.Todos.Toggle(5).then(() => done("resolved"), done);');
  assert.equal(rejection, 'there is no todo 5');
});
