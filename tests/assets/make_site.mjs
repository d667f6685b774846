// Writes the checks' folder: the committed files of site/, the gallery example's WebAssembly
// module and web font, and a 3 MiB file of a known pattern.
//   node make_site.mjs <output folder> [<link target outside the folder>]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [out, outside] = process.argv.slice(2);
fs.rmSync(out, { recursive: true, force: true });
fs.cpSync(path.join(here, 'site'), out, { recursive: true });
// The WebAssembly module and the web font, as the gallery example writes its own.
execFileSync(process.execPath, [path.join(here, '../../examples/gallery/make_public.mjs'), out]);
const big = Buffer.alloc(3 * 1024 * 1024);
for (let i = 0; i < big.length; i++) big[i] = (i * 7) % 251;
fs.writeFileSync(path.join(out, 'big.bin'), big);
// A link from inside the folder to a folder outside it, which must never be served.
if (outside) fs.symlinkSync(outside, path.join(out, 'outside'));
