// The dev-server plugin's page rewriting and address reading, without a server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bridgeIndexHtml, bridgeTarget, windowIndexHtml } from '../quorin_vite.mjs';

const client = '<script src="/quorin/bridge_client.js" data-address="/quorin/bridge"></script>';
const starter = (src) => `<script type="module">window.quorinbridge.ready(() => import("${src}"));</script>`;

test('index.html gets the bridge client first and its module scripts wait for the bridge', () => {
  const cases = [
    ['a module entry',
      '<html><head><title>t</title></head><body><script type="module" src="/src/main.js"></script></body></html>',
      `<html><head>\n  ${client}<title>t</title></head><body>${starter('/src/main.js')}</body></html>`],
    ['attributes in another order, single quotes, two entries',
      "<head></head><script src='/a.ts' type='module' defer></script><script type=\"module\" src=\"/b.js\"></script>",
      `<head>\n  ${client}</head><script src='/a.ts' type='module' defer></script>${starter('/b.js')}`],
    ['classic scripts and Vite\'s own client stay',
      '<head lang="x"><script type="module" src="/@vite/client"></script></head><script src="/legacy.js"></script>',
      `<head lang="x">\n  ${client}<script type="module" src="/@vite/client"></script></head><script src="/legacy.js"></script>`],
    ['no head', '<div id="app"></div>', `${client}\n<div id="app"></div>`],
  ];
  for (const [name, html, expected] of cases) {
    assert.equal(bridgeIndexHtml(html), expected, name);
  }
});

test('in the debug window, index.html keeps its scripts and its module entries wait for the window', () => {
  const waits = (src) => '<script type="module">((start) => window.quorin && window.quorin.ready ? start() : ' +
    `window.addEventListener('quorin:ready', start, { once: true }))(() => import("${src}"));</script>`;
  const cases = [
    ['a module entry, no bridge client',
      '<head><title>t</title></head><body><script type="module" src="/src/main.ts"></script></body>',
      `<head><title>t</title></head><body>${waits('/src/main.ts')}</body>`],
    ['Vite\'s own client and classic scripts stay',
      '<head><script type="module" src="/@vite/client"></script><script src="/a.js"></script></head>',
      '<head><script type="module" src="/@vite/client"></script><script src="/a.js"></script></head>'],
  ];
  for (const [name, html, expected] of cases) {
    assert.equal(windowIndexHtml(html), expected, name);
  }
});

test('the backend address is HOST:PORT with a fixed port, reached on loopback when it is every interface', () => {
  const good = [['127.0.0.1:34115', '127.0.0.1:34115'], [':9000', '127.0.0.1:9000'],
    ['0.0.0.0:1', '127.0.0.1:1'], ['[::]:34115', '127.0.0.1:34115'], ['[::1]:80', '[::1]:80'],
    ['localhost:65535', 'localhost:65535']];
  for (const [listen, target] of good) {
    assert.equal(bridgeTarget(listen), target, listen);
  }
  for (const listen of ['127.0.0.1:0', '127.0.0.1', '127.0.0.1:65536', 'a b:1', 'http://x:1']) {
    assert.throws(() => bridgeTarget(listen), /is not HOST:PORT with a fixed port/, listen);
  }
});
