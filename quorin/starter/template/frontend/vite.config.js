// The page built into one classic script, which the program embeds (the stylesheet is embedded
// as it is). The dev loop (cmake --build build --target dev or dev-window) adds the framework's
// plugin itself.
import { defineConfig } from 'vite';

export default defineConfig({
  build: {
    minify: true,
    copyPublicDir: false,
    reportCompressedSize: false,
    lib: {
      entry: 'src/main.ts',
      formats: ['iife'],
      name: 'page',
      fileName: () => 'page.js',
    },
  },
});
