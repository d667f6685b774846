// The page built as any Vite build: index.html with its chunks, styles and files, a folder that
// the program embeds (quorin_embed_assets). The dev loop (cmake --build build --target dev or
// dev-window) adds the framework's plugin itself.
import { defineConfig } from 'vite';

export default defineConfig({
  build: {
    reportCompressedSize: false,
  },
});
