// Builds the Marbleway page into one self-contained classic script (IIFE, everything inlined, the
// logo as a data address) and one stylesheet, which the program embeds as text constants.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';

const bridgeClient = fileURLToPath(new URL('../quorin/assets/bridge_client.js', import.meta.url));

// HelloWorld's scoped styles carry a fixed attribute, so the embedded stylesheet stays the same
// whatever the checkout path or the component's source.
const fixedScopeIds = { 'HelloWorld.vue': '7d381216' };

function componentId(filepath, source, isProduction, getHash) {
  const file = filepath.split('/').pop();
  return fixedScopeIds[file] ?? getHash(filepath + (isProduction ? source : ''));
}

// Where the page finds the bridge when QUORIN_BRIDGE_ADDRESS moves it (the variable the bridge
// itself listens on: ":PORT", "HOST:PORT", "[IPV6]:PORT"). An address on every interface is
// reached through the host that served the page, so that another device finds it too. Without the
// variable the bridge client keeps its default.
function bridgeAddressScript(listen) {
  if (!listen) {
    return null;
  }
  const match = /^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]*):(\d{1,5})$/.exec(listen);
  if (!match || Number(match[2]) < 1 || Number(match[2]) > 65535) {
    throw new Error(`QUORIN_BRIDGE_ADDRESS ${JSON.stringify(listen)} is not HOST:PORT (a fixed port, not 0)`);
  }
  const [, host, port] = match;
  const everywhere = host === '' || host === '0.0.0.0' || host === '[::]';
  const address = everywhere ? `'ws://' + location.hostname + ':${port}/bridge'` : `'ws://${host}:${port}/bridge'`;
  return `window.QUORIN_BRIDGE_ADDRESS = ${address};`;
}

// The development server serves the bridge client, which index.html loads before the application.
function bridgeClientPlugin() {
  let addressScript = null;
  return {
    name: 'quorin-bridge-client',
    apply: 'serve',
    configResolved() {
      addressScript = bridgeAddressScript(process.env.QUORIN_BRIDGE_ADDRESS);
    },
    configureServer(server) {
      server.middlewares.use('/quorin/bridge_client.js', (req, res) => {
        res.setHeader('Content-Type', 'text/javascript');
        res.end(readFileSync(bridgeClient));
      });
    },
    transformIndexHtml() {
      return addressScript ? [{ tag: 'script', children: addressScript, injectTo: 'head' }] : [];
    },
  };
}

// The stylesheet is embedded as it is: no chunk markers, no trailing line break.
function exactStylesheetPlugin() {
  return {
    name: 'marbleway-exact-stylesheet',
    enforce: 'post',
    generateBundle(options, bundle) {
      for (const file of Object.values(bundle)) {
        if (file.type === 'asset' && file.fileName.endsWith('.css')) {
          file.source = String(file.source).replace(/\/\*\$vite\$:\d+\*\//g, '').trim();
        }
      }
    },
  };
}

export default defineConfig(({ command }) => ({
  plugins: [vue({ features: { componentIdGenerator: componentId } }), bridgeClientPlugin(), exactStylesheetPlugin()],
  define: command === 'build' ? { 'process.env.NODE_ENV': JSON.stringify('production') } : {},
  server: { port: 8080, strictPort: true },
  // Prepared when the dev server starts, so a first page load is not reloaded for them.
  optimizeDeps: {
    include: ['vue', 'vue-router', 'vuex', 'core-js/stable/array/iterator', 'core-js/stable/promise',
      'core-js/stable/object/assign', 'core-js/stable/promise/finally'],
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    minify: true,
    cssMinify: 'esbuild',
    assetsInlineLimit: 100 * 1024 * 1024,
    cssCodeSplit: false,
    copyPublicDir: false,
    reportCompressedSize: false,
    lib: {
      entry: 'src/main.js',
      formats: ['iife'],
      name: 'marbleway',
      fileName: () => 'marbleway.js',
      cssFileName: 'marbleway',
    },
  },
}));
