// Builds the Marbleway page into one self-contained classic script (IIFE, everything inlined, the
// logo as a data address) and one stylesheet, which the program embeds as text constants.
import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
// The framework's dev-server plugin, as an application outside this repository takes it from
// share/quorin: the bridge client first, /quorin/ proxied to the backend (QUORIN_BRIDGE_ADDRESS).
import { quorinBridge } from '../quorin/assets/quorin_vite.mjs';

// HelloWorld's scoped styles carry a fixed attribute, so the embedded stylesheet stays the same
// whatever the checkout path or the component's source.
const fixedScopeIds = { 'HelloWorld.vue': '7d381216' };

function componentId(filepath, source, isProduction, getHash) {
  const file = filepath.split('/').pop();
  return fixedScopeIds[file] ?? getHash(filepath + (isProduction ? source : ''));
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
  plugins: [vue({ features: { componentIdGenerator: componentId } }), quorinBridge(), exactStylesheetPlugin()],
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
