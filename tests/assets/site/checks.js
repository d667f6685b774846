// What a front-end build relies on, each checked as the page would use it. Every check gives true
// or a text that says what went wrong.
import {moduleName} from './util.js';

async function status(path, init) {
  const answer = await fetch(path, init);
  return answer.status;
}

function xhr(path) {
  return new Promise((resolve) => {
    const request = new XMLHttpRequest();
    request.open('GET', path);
    request.onload = () =>
        resolve([request.status, request.getResponseHeader('Content-Type'), request.responseText]);
    request.onerror = () => resolve([0, '', '']);
    request.send();
  });
}

// Byte i of big.bin is i * 7 mod 251 (make_site.mjs).
function isPattern(bytes, from) {
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] !== ((from + i) * 7) % 251) return false;
  }
  return true;
}

const checks = {
  module: async () => moduleName === 'util' || 'static import gave ' + moduleName,
  dynamicImport: async () => {
    const route = await import('./routes/about.js');
    return route.default() === 'about' || 'the route module gave ' + route.default();
  },
  image: async () => {
    const image = document.getElementById('logo');
    await image.decode();
    return image.naturalWidth === 32 || 'the image is ' + image.naturalWidth + ' wide';
  },
  font: async () => {
    const faces = await document.fonts.load('16px CheckFont');
    return (faces.length === 1 && faces[0].status === 'loaded') || 'the font did not load';
  },
  json: async () => {
    const answer = await fetch('./data.json');
    const type = answer.headers.get('Content-Type');
    const value = await answer.json();
    return (type === 'application/json' && value.answer === 42) || 'data.json came as ' + type;
  },
  xhr: async () => {
    const [code, type, text] = await xhr('./data.json');
    return (code === 200 && type === 'application/json' && JSON.parse(text).answer === 42) ||
        'XHR gave ' + code + ' ' + type;
  },
  streamingWasm: async () => {
    const {instance} = await WebAssembly.instantiateStreaming(fetch('./add.wasm'));
    return instance.exports.add(2, 3) === 5 || 'add(2, 3) gave ' + instance.exports.add(2, 3);
  },
  notFound: async () => {
    const answer = await fetch('./missing.js');
    const text = await answer.text();
    return (answer.status === 404 && text.includes('Not Found')) ||
        'a missing file gave ' + answer.status;
  },
  range: async () => {
    const answer = await fetch('./big.bin', {headers: {Range: 'bytes=1000-1099'}});
    const bytes = new Uint8Array(await answer.arrayBuffer());
    const range = answer.headers.get('Content-Range');
    return (answer.status === 206 && bytes.length === 100 && isPattern(bytes, 1000) &&
            range === 'bytes 1000-1099/3145728') ||
        'the range gave ' + answer.status + ' ' + range + ', ' + bytes.length + ' bytes';
  },
  largeFile: async () => {
    const answer = await fetch('./big.bin');
    const bytes = new Uint8Array(await answer.arrayBuffer());
    return (answer.status === 200 && bytes.length === 3145728 && isPattern(bytes, 0) &&
            answer.headers.get('Content-Length') === '3145728') ||
        'big.bin gave ' + bytes.length + ' bytes';
  },
  secureContext: async () => window.isSecureContext === true || 'not a secure context',
  escapes: async () => {
    const attempts = [
      '/%2e%2e/%2e%2e/%2e%2e/etc/passwd', '/..%2f..%2f..%2fetc%2fpasswd', '/a%5c..%5cdata.json',
      '/%2fetc%2fpasswd', '/data.json%00.html', '/outside/passwd'
    ];
    const got = [];
    for (const path of attempts) {
      const code = await status(path);
      if (code === 200) got.push(path);
    }
    return got.length === 0 || 'served: ' + got.join(' ');
  },
  historyRoute: async () => {
    const answer = await fetch('/settings/profile', {headers: {Accept: 'text/html'}});
    const text = await answer.text();
    return (answer.status === 200 && text.includes('Folder checks')) ||
        'a route gave ' + answer.status;
  },
  // Routers change the address without a load.
  historyState: async () => {
    const before = location.pathname;
    history.replaceState(null, '', '/settings/profile');
    const moved = location.pathname;
    history.replaceState(null, '', before);
    return moved === '/settings/profile' || 'the address stayed ' + moved;
  },
  securityPolicy: async () => {
    const answer = await fetch('./data.json');
    const policy = answer.headers.get('Content-Security-Policy');
    // The window adds a nonce of its own for the framework's scripts and styles.
    return (policy !== null &&
            policy.startsWith(
                'default-src \'self\'; script-src \'self\' \'wasm-unsafe-eval\' \'nonce-')) ||
        'the policy is ' + policy;
  },
  origin: async () => location.origin === 'quorin://app' || 'the origin is ' + location.origin,
};

export async function runChecks() {
  const results = {};
  for (const [name, check] of Object.entries(checks)) {
    try {
      results[name] = await check();
    } catch (e) {
      results[name] = 'threw ' + e;
    }
  }
  return results;
}
