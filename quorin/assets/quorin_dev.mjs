#!/usr/bin/env node
// The development loop of a quorin application in one command: the Vite dev server of its page
// with the application's bridge build, the page then being opened in a browser (--backend, the
// quorinBridge() plugin of quorin_vite.mjs, beside this file), or with its debug build, whose
// window shows the page (--window, the quorinWindow() plugin).
//
//   node quorin_dev.mjs --backend BUILD/app-bridge [--root PAGE_DIR] [--vite-from DIR]
//                       [--port N] [--host H] [--address HOST:PORT]
//   node quorin_dev.mjs --window BUILD/app-debug [--root PAGE_DIR] [--vite-from DIR] [--port N]
//
// --root is the page's folder (default: the current one); its vite.config.* is used as usual,
// and the plugin is added unless it already names it (it then gets the backend through
// QUORIN_BRIDGE_EXECUTABLE and QUORIN_BRIDGE_ADDRESS). Vite is taken from the node_modules of
// --vite-from (QUORIN_VITE_FROM, default: the root). --address is where the backend listens (QUORIN_BRIDGE_ADDRESS,
// default 127.0.0.1:34115); --port the dev server's (QUORIN_DEV_PORT, else the configuration's).
// Ctrl-C stops both; a rebuilt backend, or window, is restarted once its file is complete.
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { quorinBridge, quorinWindow } from './quorin_vite.mjs';

function fail(message) {
  console.error(`quorin dev: ${message}`);
  process.exit(2);
}

let values;
try {
  ({ values } = parseArgs({
    options: {
      backend: { type: 'string' },
      window: { type: 'string' },
      root: { type: 'string', default: '.' },
      'vite-from': { type: 'string' },
      port: { type: 'string' },
      host: { type: 'string' },
      address: { type: 'string' },
    },
  }));
} catch (e) {
  fail(e.message);
}
if (!values.backend === !values.window) {
  fail('give either --backend (the application\'s bridge executable) or --window (its debug executable)');
}

const root = resolve(values.root);
const port = values.port ?? process.env.QUORIN_DEV_PORT;
const viteFrom = resolve(values['vite-from'] ?? process.env.QUORIN_VITE_FROM ?? root);
let vite;
try {
  const entry = createRequire(resolve(viteFrom, 'package.json')).resolve('vite');
  vite = await import(pathToFileURL(entry).href);
} catch (e) {
  fail(`no Vite under ${viteFrom} (npm install --save-dev vite there, or give --vite-from): ${e.message}`);
}

// A configuration that adds the plugin itself gets the backend through the environment, which
// the plugin reads when it is created.
if (values.backend) {
  process.env.QUORIN_BRIDGE_EXECUTABLE = resolve(values.backend);
} else {
  process.env.QUORIN_WINDOW_EXECUTABLE = resolve(values.window);
}
if (values.address !== undefined) {
  process.env.QUORIN_BRIDGE_ADDRESS = values.address;
}
const [wanted, make] = values.backend ? ['quorin-bridge', quorinBridge] : ['quorin-window', quorinWindow];
let plugins = [];
try {
  const resolved = await vite.resolveConfig({ root }, 'serve');
  if (!resolved.plugins.some((p) => p.name === wanted)) {
    plugins = [make()];
  }
} catch (e) {
  fail(e.message);
}
const server = await vite.createServer({
  root,
  plugins,
  server: {
    ...(port !== undefined ? { port: Number(port), strictPort: true } : {}),
    ...(values.host !== undefined ? { host: values.host } : {}),
  },
});
await server.listen();
server.printUrls();
server.bindCLIShortcuts?.({ print: true });

let closing = false;
async function close(status) {
  if (closing) {
    return;
  }
  closing = true;
  await server.close();
  process.exit(status);
}
process.on('SIGINT', () => close(130));
process.on('SIGTERM', () => close(143));
process.on('SIGHUP', () => close(129));
