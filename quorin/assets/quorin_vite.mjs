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
// when the backend stops, or made while it is down, are rejected (see bridge_client.js).
import { spawn } from 'node:child_process';
import { statSync, watch } from 'node:fs';
import { basename, dirname, resolve } from 'node:path';

const pluginName = 'quorin-bridge';
const defaultAddress = '127.0.0.1:34115';
const stopGraceMs = 5000;
const rebuildSettleMs = 300;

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
  const deferred = html.replace(
    /<script\b([^>]*?)\btype=(["'])module\2([^>]*?)\bsrc=(["'])([^"']+)\4([^>]*)><\/script>/g,
    (whole, before, q1, middle, q2, src, after) => {
      if (src.startsWith('/@vite/')) {
        return whole;
      }
      return `<script type="module">window.quorinbridge.ready(() => import(${JSON.stringify(src)}));</script>`;
    });
  const client = '<script src="/quorin/bridge_client.js" data-address="/quorin/bridge"></script>';
  const head = /<head[^>]*>/i.exec(deferred);
  if (head) {
    const at = head.index + head[0].length;
    return deferred.slice(0, at) + '\n  ' + client + deferred.slice(at);
  }
  return client + '\n' + deferred;
}

// The backend process: started, stopped, restarted when its file changes.
class Backend {
  constructor(executable, listen, log) {
    this.executable = resolve(executable);
    this.listen = listen;
    this.log = log;
    this.child = null;
    this.stopping = null;
    this.watcher = null;
    this.settleTimer = null;
    this.closed = false;
  }

  start() {
    const child = spawn(this.executable, [], {
      stdio: ['ignore', 'inherit', 'inherit'],
      env: { ...process.env, QUORIN_BRIDGE_ADDRESS: this.listen },
    });
    this.child = child;
    child.on('error', (e) => this.log(`the backend ${this.executable} could not start: ${e.message}`));
    child.on('exit', (code, signal) => {
      if (this.child === child) {
        this.child = null;
        if (!this.closed) {
          this.log(`the backend stopped (${signal ?? `status ${code}`}); it starts again when it is rebuilt`);
        }
      }
    });
    return child;
  }

  // Resolves once the process has ended: SIGINT (the bridge's orderly shutdown), then SIGKILL.
  // A stop asked for while one is under way waits for that one.
  stop() {
    if (this.stopping !== null) {
      return this.stopping;
    }
    const child = this.child;
    this.child = null;
    if (!child || child.exitCode !== null || child.signalCode !== null) {
      return Promise.resolve();
    }
    this.stopping = new Promise((done) => {
      const kill = setTimeout(() => child.kill('SIGKILL'), stopGraceMs);
      child.once('exit', () => {
        clearTimeout(kill);
        this.stopping = null;
        done();
      });
      child.kill('SIGINT');
    });
    return this.stopping;
  }

  // Linkers write the file in place or replace it, possibly in several steps: wait until it has
  // been still for a moment and is a file again.
  watch() {
    const name = basename(this.executable);
    let last = this.stamp();
    this.watcher = watch(dirname(this.executable), (event, file) => {
      if (file !== name || this.closed) {
        return;
      }
      clearTimeout(this.settleTimer);
      this.settleTimer = setTimeout(async () => {
        const now = this.stamp();
        if (now === null || now === last) {
          return;
        }
        last = now;
        this.log('the backend was rebuilt: restarting it');
        await this.stop();
        // Two rebuilds close together: the first to get here starts the backend, once.
        if (!this.closed && this.child === null) {
          const child = this.start();
          this.log(`backend restarted (pid ${child.pid})`);
        }
      }, rebuildSettleMs);
    });
  }

  stamp() {
    try {
      const stat = statSync(this.executable);
      return stat.isFile() ? `${stat.ino}:${stat.mtimeMs}:${stat.size}` : null;
    } catch {
      return null;
    }
  }

  async close() {
    this.closed = true;
    clearTimeout(this.settleTimer);
    this.watcher?.close();
    await this.stop();
  }
}

export function quorinBridge(options = {}) {
  const listen = options.address ?? process.env.QUORIN_BRIDGE_ADDRESS ?? defaultAddress;
  let target = null;
  const executable = options.backend ?? process.env.QUORIN_BRIDGE_EXECUTABLE;
  let active = true;
  let logger = null;
  let backend = null;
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
      // One instance acts, should a configuration list it twice.
      active = config.plugins.find((p) => p.name === pluginName) === plugin;
    },
    configureServer(server) {
      if (!active) {
        return;
      }
      if (executable) {
        backend = new Backend(executable, listen, log);
        backend.start();
        backend.watch();
        server.httpServer?.on('close', () => { backend.close(); });
        // The dev server may end without closing (process.exit); the backend must not outlive it.
        process.once('exit', () => { backend?.child?.kill('SIGINT'); });
      }
      server.httpServer?.once('listening', () => {
        setImmediate(() => {
          const page = server.resolvedUrls?.local?.[0];
          log(`backend  ${executable ? `${backend.executable} ` : ''}on ws://${target}/bridge` +
            (executable ? ` (pid ${backend.child?.pid})` : ' (started by hand)'));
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
