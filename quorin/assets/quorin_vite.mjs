// quorinBridge(): a Vite plugin for developing a quorin application's page in a browser against
// its real backend, the application's bridge build.
//
//   import { quorinBridge } from '<prefix>/share/quorin/quorin_vite.mjs';
//   export default { plugins: [quorinBridge({ backend: '../build/app-bridge' })] };
//
// In the dev server (`vite`, not `vite build`) it
// - starts the backend (option `backend`, or QUORIN_BRIDGE_EXECUTABLE) with QUORIN_BRIDGE_ADDRESS
//   set to `address` (default: QUORIN_BRIDGE_ADDRESS, else 127.0.0.1:34115; a fixed port), and
//   prints where the backend and the page are;
// - restarts the backend when its executable is rebuilt, and stops it with the dev server (Ctrl-C);
// - proxies /quorin/ to the backend: the bridge client, the background colour, and the WebSocket
//   (/quorin/bridge, the bridge's /bridge), so the page talks only to its own origin;
// - puts the bridge client first in index.html and starts the page's module scripts only once
//   the runtime and the bindings are in (window.quorinbridge.ready), as the window does.
// Without a backend it only proxies and injects, for a backend started by hand.
//
// The page keeps its listeners, stores and bound functions across backend restarts; calls pending
// when the backend stops, or made while it is down, are rejected (see bridge_client.js). Once
// reconnected, the page gets "quorin:backend-restarted" and "quorin:ready" again.
//
// quorinWindow({ window: '../build/app-debug' }): the page in the application's own debug window
// instead of a browser. It starts the debug build with QUORIN_DEV_URL set to the dev server's
// address, so that the window shows this page with the runtime, the bindings and the channel;
// starts the page's module scripts once the window has put those in; and starts the window again
// when its executable is rebuilt (the page's own changes reload as usual).
import { WatchedProcess } from './quorin_process.mjs';

const pluginName = 'quorin-bridge';
const defaultAddress = '127.0.0.1:34115';

// "HOST:PORT", ":PORT" or "[V6]:PORT" (the forms the bridge reads) as a host to connect to.
export function bridgeTarget(listen) {
  const match = /^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]*):(\d{1,5})$/.exec(listen);
  const port = match ? Number(match[2]) : 0;
  if (!match || port < 1 || port > 65535) {
    throw new Error(`quorin: the bridge address ${JSON.stringify(listen)} is not HOST:PORT with a fixed port`);
  }
  const host = match[1];
  const everywhere = host === '' || host === '0.0.0.0' || host === '[::]';
  return `${everywhere ? '127.0.0.1' : host}:${port}`;
}

// index.html with the bridge client first and its module scripts started once the bridge is
// ready. Vite's own client scripts are left alone.
export function bridgeIndexHtml(html) {
  const deferred = deferModuleScripts(html, (start) => `window.quorinbridge.ready(${start});`);
  const client = '<script src="/quorin/bridge_client.js" data-address="/quorin/bridge"></script>';
  const head = /<head[^>]*>/i.exec(deferred);
  if (head) {
    const at = head.index + head[0].length;
    return deferred.slice(0, at) + '\n  ' + client + deferred.slice(at);
  }
  return client + '\n' + deferred;
}

// A module entry that waits for `gate` (script text that calls its argument when the page may
// start) before it is imported. Vite's own client scripts are left alone.
function deferModuleScripts(html, gate) {
  return html.replace(
    /<script\b([^>]*?)\btype=(["'])module\2([^>]*?)\bsrc=(["'])([^"']+)\4([^>]*)><\/script>/g,
    (whole, before, q1, middle, q2, src, after) => {
      if (src.startsWith('/@vite/')) {
        return whole;
      }
      return `<script type="module">${gate(`() => import(${JSON.stringify(src)})`)}</script>`;
    });
}

// index.html for the debug window (quorinWindow): its module scripts start once the window has put
// the runtime and the bindings in, which the runtime says with window.quorin.ready and the window
// event "quorin:ready", as for a folder of files.
export function windowIndexHtml(html) {
  return deferModuleScripts(html, (start) =>
    `((start) => window.quorin && window.quorin.ready ? start() : window.addEventListener('quorin:ready', start, { once: true }))(${start});`);
}

export function quorinBridge(options = {}) {
  const listen = options.address ?? process.env.QUORIN_BRIDGE_ADDRESS ?? defaultAddress;
  let target = null;
  const executable = options.backend ?? process.env.QUORIN_BRIDGE_EXECUTABLE;
  let active = true;
  let logger = null;
  let backend = null;
  let started = Promise.resolve(null);
  const log = (text) => (logger ? logger.info(`quorin: ${text}`, { timestamp: true }) : console.log(`quorin: ${text}`));

  const plugin = {
    name: pluginName,
    apply: 'serve',
    config() {
      target = bridgeTarget(listen);
      return {
        server: {
          proxy: {
            '/quorin/': {
              target: `http://${target}`,
              changeOrigin: true,
              ws: true,
              rewrite: (path) => (path === '/quorin/bridge' || path.startsWith('/quorin/bridge?') ? path.slice(7) : path),
            },
          },
        },
      };
    },
    configResolved(config) {
      logger = config.logger;
      // One instance acts, should a configuration list it twice; none beside the window plugin,
      // whose page talks to the window instead (quorin_dev.mjs --window adds it).
      active = config.plugins.find((p) => p.name === pluginName) === plugin &&
        !config.plugins.some((p) => p.name === 'quorin-window');
    },
    configureServer(server) {
      if (!active) {
        return;
      }
      if (executable) {
        backend = new WatchedProcess(executable, { env: { QUORIN_BRIDGE_ADDRESS: listen }, log });
        started = backend.start();
        backend.watch();
        server.httpServer?.on('close', () => { backend.close(); });
        // The dev server may end without closing (process.exit); the backend must not outlive it.
        process.once('exit', () => { backend?.child?.kill('SIGINT'); });
      }
      server.httpServer?.once('listening', () => {
        setImmediate(async () => {
          const page = server.resolvedUrls?.local?.[0];
          const child = await started;
          log(`backend  ${executable ? `${backend.executable} ` : ''}on ws://${target}/bridge` +
            (executable ? (child ? ` (pid ${child.pid})` : ' (not running)') : ' (started by hand)'));
          if (page) {
            log(`page     ${page}`);
          }
        });
      });
    },
    transformIndexHtml: {
      order: 'pre',
      handler(html) {
        return active ? bridgeIndexHtml(html) : html;
      },
    },
    async closeBundle() {
      await backend?.close();
    },
  };
  return plugin;
}

export function quorinWindow(options = {}) {
  const executable = options.window ?? process.env.QUORIN_WINDOW_EXECUTABLE;
  let active = true;
  let logger = null;
  let window = null;
  const log = (text) => (logger ? logger.info(`quorin: ${text}`, { timestamp: true }) : console.log(`quorin: ${text}`));

  const plugin = {
    name: 'quorin-window',
    apply: 'serve',
    configResolved(config) {
      logger = config.logger;
      active = config.plugins.find((p) => p.name === 'quorin-window') === plugin;
    },
    configureServer(server) {
      if (!active || !executable) {
        return;
      }
      server.httpServer?.once('listening', () => {
        setImmediate(async () => {
          // The window takes only an address of this machine (the debug build checks it).
          const page = server.resolvedUrls?.local?.[0];
          if (!page) {
            log('the dev server has no local address: the window is not started');
            return;
          }
          window = new WatchedProcess(executable, { what: 'window', env: { QUORIN_DEV_URL: page }, log });
          const child = await window.start();
          window.watch();
          log(`window   ${window.executable} showing ${page}` + (child ? ` (pid ${child.pid})` : ' (not running)'));
        });
      });
      server.httpServer?.on('close', () => { window?.close(); });
      process.once('exit', () => { window?.child?.kill('SIGINT'); });
    },
    transformIndexHtml: {
      order: 'pre',
      handler(html) {
        return active ? windowIndexHtml(html) : html;
      },
    },
    async closeBundle() {
      await window?.close();
    },
  };
  return plugin;
}
