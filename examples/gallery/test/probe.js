// Runs after the gallery's page has started (as the application's script): reports what the page
// shows to the bound Probe object, view by view, then closes the window.
(async function () {
  'use strict';
  const probe = window.backend.Probe;
  const until = async (what, check) => {
    const deadline = Date.now() + 10000;
    for (;;) {
      const value = check();
      if (value) return value;
      if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  const text = (id) => document.getElementById(id)?.textContent ?? '';
  try {
    if (location.pathname === '/about') {
      // The page loaded again at a route of its own: index.html answered for it.
      await until('the About view after the reload', () => text('about'));
      await probe.Report(JSON.stringify({ reloadedAt: location.pathname, about: text('about') }));
      await probe.Done();
      return;
    }
    await until('the sum', () => text('sum').includes('='));
    await until('the greeting', () => text('greeting') !== '…');
    const logo = document.getElementById('logo');
    await logo.decode();
    await document.fonts.load('16px "Gallery Roboto"');
    await probe.Report(JSON.stringify({
      sum: text('sum'),
      greeting: text('greeting'),
      logoWidth: logo.naturalWidth,
      font: document.fonts.check('16px "Gallery Roboto"'),
      fontFaces: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family),
    }));
    document.querySelector('a[href="/about"]').click();
    await until('the About view', () => text('about'));
    await probe.Report(JSON.stringify({ view: document.body.dataset.view, about: text('about'),
      chunks: performance.getEntriesByType('resource').length }));
    location.reload();
  } catch (e) {
    await probe.Report(JSON.stringify({ failed: String(e) }));
    await probe.Done();
  }
})();
