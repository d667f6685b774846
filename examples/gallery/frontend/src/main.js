// A page of a few views, as any front-end build makes one: the home view is in this chunk, the
// About view is a chunk of its own loaded the first time it is shown, the logo is a file of the
// build, and a small WebAssembly module is compiled while it streams in.
import './style.css';
import logo from './logo.png';

const app = document.getElementById('app');

async function wasmSum(a, b) {
  const { instance } = await WebAssembly.instantiateStreaming(fetch('/add.wasm'));
  return instance.exports.add(a, b);
}

function backendReady() {
  if (window.quorin && window.quorin.ready) return Promise.resolve();
  return new Promise((resolve) => window.addEventListener('quorin:ready', resolve, { once: true }));
}

const views = {
  '/': async () => {
    app.innerHTML = `<h1>Gallery</h1><img id="logo" src="${logo}" alt="logo" width="96">` +
      '<p id="sum">…</p><p id="greeting">…</p>';
    document.getElementById('sum').textContent = `2 + 3 = ${await wasmSum(2, 3)} (WebAssembly)`;
    await backendReady();
    document.getElementById('greeting').textContent = await window.backend.Greeting();
  },
  '/about': async () => {
    const { default: about } = await import('./routes/about.js');
    app.innerHTML = about();
  },
};

async function show(path) {
  await (views[path] || views['/'])();
  document.body.dataset.view = path;
}

// Links change the view without loading the page again; the window answers a reload of /about
// with index.html (HistoryFallback), so the route survives it.
document.addEventListener('click', (event) => {
  const link = event.target.closest('a[data-route]');
  if (!link) return;
  event.preventDefault();
  history.pushState(null, '', link.getAttribute('href'));
  show(location.pathname);
});
window.addEventListener('popstate', () => show(location.pathname));
show(location.pathname);
