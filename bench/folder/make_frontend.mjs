// Writes the benchmark's front-end as a build tool would: index.html, a module that imports
// twenty chunks of about 256 KiB of code each (5 MiB in all), and, for comparison, the same code
// inlined into one HTML page (<out>.inline.html) as an application squeezed into a data address
// has it. Once every chunk has run, the page sets window.frontendLoaded and says so with a
// "frontend-loaded" event; the workload (W7) makes its first call then.
//   node make_frontend.mjs <out>
import fs from 'node:fs';
import path from 'node:path';

const [out] = process.argv.slice(2);
const chunks = 20;
const chunkBytes = 256 * 1024;

function chunkCode(n) {
  let body = '';
  let i = 0;
  while (body.length < chunkBytes) {
    body += `function f${n}_${i}(a) { return a * ${i + 1} + ${n} > 7 ? "v${n}_${i}" : "w${i}"; }\n`;
    i++;
  }
  return { body, value: `f${n}_0(1).length + f${n}_${i - 1}(2).length` };
}

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(path.join(out, 'chunks'), { recursive: true });
let imports = '';
let inline = '';
const values = [];
for (let n = 0; n < chunks; n++) {
  const { body, value } = chunkCode(n);
  const name = `c${String(n).padStart(2, '0')}`;
  fs.writeFileSync(path.join(out, 'chunks', `${name}.js`), `${body}export const v = ${value};\n`);
  imports += `import { v as ${name} } from './chunks/${name}.js';\n`;
  inline += `var ${name} = (function () {\n${body}return ${value};\n})();\n`;
  values.push(name);
}
const done = `window.frontendLoaded = Promise.resolve(${values.join(' + ')});\n` +
  "window.dispatchEvent(new Event('frontend-loaded'));\n";
fs.writeFileSync(path.join(out, 'main.js'), imports + done);
const page = (script) => '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n' +
  `<title>bench</title>\n${script}\n</head>\n<body><div id="app"></div></body>\n</html>\n`;
fs.writeFileSync(path.join(out, 'index.html'), page('<script type="module" src="./main.js"></script>'));
fs.writeFileSync(`${out}.inline.html`, page(`<script>\n${inline}${done}</script>`));
