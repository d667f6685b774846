// Runs the checks at once; reports them to the backend once its functions are in place (an
// application) or when asked (window.checks, and a "checks" event once it is
// there, for a bare window).
import {runChecks} from './checks.js';

window.checks = runChecks();
window.dispatchEvent(new Event('checks'));

function backendReady() {
  if (window.quorin && window.quorin.ready) return Promise.resolve();
  return new Promise((resolve) => window.addEventListener('quorin:ready', resolve, {once: true}));
}

backendReady().then(async () => {
  window.backend.Checks.Report(JSON.stringify(await window.checks));
});
