// A development executable run by the dev loop (quorin_vite.mjs): started, stopped, and started
// again once each rebuild of its file is complete.
//
// A rebuild is complete when the file is a regular, executable file whose size and modification
// time have stayed the same for `stableMs` (linkers write the output in several steps, as a file
// without the executable bit until the end); starting it before then fails with EACCES or
// ETXTBSY, which are retried a few times should the last writer still be closing it. Changes that
// come while a restart is under way are taken up once it has ended, so one rebuild gives one
// restart. A process id is printed only for a process that was started.
import { spawn } from 'node:child_process';
import { statSync, watch } from 'node:fs';
import { dirname, resolve } from 'node:path';

const stopGraceMs = 5000;
const busyRetries = 20;
const busyRetryMs = 100;
const stableTimeoutMs = 120000;

const delay = (ms) => new Promise((done) => setTimeout(done, ms));

// "ino:mtime:size" of a regular executable file, or null while it is anything else.
export function completeStamp(path) {
  try {
    const stat = statSync(path);
    if (!stat.isFile() || (stat.mode & 0o111) === 0) {
      return null;
    }
    return `${stat.ino}:${stat.mtimeMs}:${stat.size}`;
  } catch {
    return null;
  }
}

// Resolves with the file's stamp once it has stayed complete and unchanged for `stableMs`, or
// with null after `timeoutMs` or once `cancelled()` says so.
export async function waitUntilComplete(path, { stableMs = 300, pollMs = 50, timeoutMs = stableTimeoutMs,
  cancelled = () => false } = {}) {
  const deadline = Date.now() + timeoutMs;
  let stamp = null;
  let since = 0;
  while (!cancelled() && Date.now() < deadline) {
    const now = completeStamp(path);
    if (now === null || now !== stamp) {
      stamp = now;
      since = Date.now();
    } else if (Date.now() - since >= stableMs) {
      return stamp;
    }
    await delay(pollMs);
  }
  return null;
}

export class WatchedProcess {
  // `what` names the process in log lines ("backend", "window"); `env` is added to ours.
  constructor(executable, { what = 'backend', env = {}, log = console.log, stableMs = 300 } = {}) {
    this.executable = resolve(executable);
    this.what = what;
    this.env = env;
    this.log = log;
    this.stableMs = stableMs;
    this.child = null;
    this.stopping = null;
    this.watcher = null;
    this.changed = false;
    this.restarting = null;
    this.closed = false;
    this.stamp = completeStamp(this.executable);
  }

  get pid() {
    return this.child?.pid;
  }

  // Resolves with the child once it runs, or null when it could not start (logged).
  async start() {
    for (let attempt = 0; ; ++attempt) {
      try {
        return await this.spawnOnce();
      } catch (e) {
        if ((e.code === 'ETXTBSY' || e.code === 'EACCES') && attempt < busyRetries && !this.closed) {
          await delay(busyRetryMs);
          continue;
        }
        this.log(`the ${this.what} ${this.executable} could not start: ${e.message}`);
        return null;
      }
    }
  }

  spawnOnce() {
    return new Promise((started, failed) => {
      const child = spawn(this.executable, [], {
        stdio: ['ignore', 'inherit', 'inherit'],
        env: { ...process.env, ...this.env },
      });
      child.once('error', failed);
      child.once('spawn', () => {
        child.off('error', failed);
        child.on('error', (e) => this.log(`the ${this.what}: ${e.message}`));
        if (this.closed) {  // closed while it was starting: it must not outlive the loop
          child.kill('SIGINT');
          started(null);
          return;
        }
        this.child = child;
        child.on('exit', (code, signal) => {
          if (this.child !== child) {
            return;
          }
          this.child = null;
          if (!this.closed) {
            this.log(`the ${this.what} stopped (${signal ?? `status ${code}`}); it starts again when it is rebuilt`);
          }
        });
        started(child);
      });
    });
  }

  // Resolves once the process has ended: SIGINT (the framework's orderly shutdown), then SIGKILL.
  // A stop asked for while one is under way waits for that one.
  stop() {
    if (this.stopping !== null) {
      return this.stopping;
    }
    const child = this.child;
    this.child = null;
    if (!child || child.exitCode !== null || child.signalCode !== null) {
      return Promise.resolve();
    }
    this.stopping = new Promise((done) => {
      const kill = setTimeout(() => child.kill('SIGKILL'), stopGraceMs);
      child.once('exit', () => {
        clearTimeout(kill);
        this.stopping = null;
        done();
      });
      child.kill('SIGINT');
    });
    return this.stopping;
  }

  // Any change in the folder counts: a file renamed into place is not always reported under its
  // new name. The stamp then tells whether the executable itself changed.
  watch() {
    this.watcher = watch(dirname(this.executable), () => {
      if (this.closed) {
        return;
      }
      this.changed = true;
      this.restarting ??= this.restartWhileChanged().finally(() => { this.restarting = null; });
    });
  }

  async restartWhileChanged() {
    while (this.changed && !this.closed) {
      const stamp = await waitUntilComplete(this.executable, {
        stableMs: this.stableMs, cancelled: () => this.closed,
      });
      // What changed while waiting is in the stamp: the file has been still since.
      this.changed = false;
      if (stamp === null || stamp === this.stamp || this.closed) {
        continue;
      }
      this.stamp = stamp;
      this.log(`the ${this.what} was rebuilt: restarting it`);
      await this.stop();
      if (this.closed) {
        return;
      }
      const child = await this.start();
      if (child) {
        this.log(`${this.what} restarted (pid ${child.pid})`);
      }
    }
  }

  async close() {
    this.closed = true;
    this.watcher?.close();
    await this.stop();
  }
}
