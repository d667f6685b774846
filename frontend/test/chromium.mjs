// Launches the system's Chromium (Debian's package) headless. A missing browser is a failure,
// not a reason to skip: these tests are the only ones that run the page scripts in a real engine.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

export async function launchChromium() {
  const executablePath = process.env.CHROMIUM || findOnPath(['chromium', 'chromium-browser']);
  if (!executablePath) {
    throw new Error('chromium not found on PATH (install the Debian package chromium, or set CHROMIUM)');
  }
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  return chromium.launch({ executablePath, args, headless: true });
}

// Polls `check` until it returns a truthy value; fails after `timeoutMs`.
export async function eventually(check, timeoutMs = 2000, what = 'condition') {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
