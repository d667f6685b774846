// Writes the checks' folder: the committed files of site/, a WebAssembly module written from the
// byte list below, a 3 MiB file of a known pattern, and a web font from the system's fonts.
//   node make_site.mjs <output folder> [<link target outside the folder>]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [out, outside] = process.argv.slice(2);
const font = '/usr/share/fonts/woff/roboto-fontface/roboto/Roboto-Regular.woff2';

// (module (func (export "add") (param i32 i32) (result i32) local.get 0 local.get 1 i32.add))
const addWasm = [
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // magic, version 1
  0x01, 0x07, 0x01, 0x60, 0x02, 0x7f, 0x7f, 0x01, 0x7f,  // type section: (i32, i32) -> i32
  0x03, 0x02, 0x01, 0x00,  // function section: one function of type 0
  0x07, 0x07, 0x01, 0x03, 0x61, 0x64, 0x64, 0x00, 0x00,  // export section: "add", function 0
  0x0a, 0x09, 0x01, 0x07, 0x00, 0x20, 0x00, 0x20, 0x01, 0x6a, 0x0b,  // code: get 0, get 1, add
];

fs.rmSync(out, { recursive: true, force: true });
fs.cpSync(path.join(here, 'site'), out, { recursive: true });
fs.writeFileSync(path.join(out, 'add.wasm'), Buffer.from(addWasm));
const big = Buffer.alloc(3 * 1024 * 1024);
for (let i = 0; i < big.length; i++) big[i] = (i * 7) % 251;
fs.writeFileSync(path.join(out, 'big.bin'), big);
fs.mkdirSync(path.join(out, 'fonts'));
fs.copyFileSync(font, path.join(out, 'fonts', 'roboto.woff2'));
// A link from inside the folder to a folder outside it, which must never be served.
if (outside) fs.symlinkSync(outside, path.join(out, 'outside'));
