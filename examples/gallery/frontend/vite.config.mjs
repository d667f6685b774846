// The defaults of a plain Vite build. The one setting: the build puts its generated files (the
// WebAssembly module and the font, written by make_public.mjs) in a folder of the build tree,
// named by GALLERY_PUBLIC; an ordinary application keeps them in frontend/public/ and needs none.
// A plain object: this page has no packages of its own to import Vite's helper from.
export default {
  publicDir: process.env.GALLERY_PUBLIC || 'public',
};
