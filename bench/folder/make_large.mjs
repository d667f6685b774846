// Writes a folder of 3000 files, 50 MiB in all, in 30 subfolders, for the embedding's time.
//   node make_large.mjs <out>
import fs from 'node:fs';
import path from 'node:path';

const [out] = process.argv.slice(2);
const files = 3000;
const size = Math.floor((50 * 1024 * 1024) / files);
fs.rmSync(out, { recursive: true, force: true });
let seed = 1;
for (let i = 0; i < files; i++) {
  const dir = path.join(out, `part${i % 30}`);
  fs.mkdirSync(dir, { recursive: true });
  const bytes = Buffer.alloc(size);
  for (let j = 0; j < size; j++) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    bytes[j] = seed >> 16;
  }
  fs.writeFileSync(path.join(dir, `file${i}.bin`), bytes);
}
fs.writeFileSync(path.join(out, 'index.html'), '<!DOCTYPE html><title>large</title>\n');
