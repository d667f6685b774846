// The generated default stylesheet in Chromium: the page's text is set in Roboto, loaded from the
// embedded WOFF faces, and an element of the class quorin-logo shows the logo.
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium } from './chromium.mjs';

const cssPath = process.env.QUORIN_DEFAULT_CSS;
if (!cssPath) {
  throw new Error('QUORIN_DEFAULT_CSS must name the generated default stylesheet (CTest sets it)');
}
const css = readFileSync(cssPath, 'utf8');

let browser;
before(async () => { browser = await launchChromium(); });
after(async () => { await browser?.close(); });

test('the default stylesheet gives Roboto in four weights and the logo class', async () => {
  const page = await browser.newPage();
  try {
    await page.setContent('<!DOCTYPE html><html><head></head><body><p>Some text</p>' +
      '<div class="quorin-logo" style="width:64px;height:64px"></div></body></html>');
    await page.addStyleTag({ content: css });
    const result = await page.evaluate(async () => {
      const weights = [300, 400, 500, 700];
      await Promise.all(weights.map((w) => document.fonts.load(`${w} 16px Roboto`)));
      const faces = [];
      document.fonts.forEach((f) => faces.push([f.family, f.weight, f.style, f.status]));
      const logo = getComputedStyle(document.querySelector('.quorin-logo'));
      const image = new Image();
      image.src = logo.backgroundImage.slice(5, -2);
      await image.decode();
      return {
        faces: faces.sort((a, b) => Number(a[1]) - Number(b[1])),
        family: getComputedStyle(document.querySelector('p')).fontFamily,
        logo: [logo.backgroundSize, image.naturalWidth, image.naturalHeight],
      };
    });
    assert.deepEqual(result.faces, [
      ['Roboto', '300', 'normal', 'loaded'],
      ['Roboto', '400', 'normal', 'loaded'],
      ['Roboto', '500', 'normal', 'loaded'],
      ['Roboto', '700', 'normal', 'loaded'],
    ]);
    assert.equal(result.family, 'Roboto');
    assert.deepEqual(result.logo, ['cover', 1024, 1024]);
  } finally {
    await page.close();
  }
});
