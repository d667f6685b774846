// Child processes for the bridge tests: their standard output kept as lines, waited for, and
// stopped.
import { spawn } from 'node:child_process';
import { eventually } from '../../quorin/assets/test/chromium.mjs';

// A child process whose standard output is kept as lines, to wait for and to check.
export function startProcess(command, args, options) {
  const child = spawn(command, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'] });
  const proc = { child, lines: [], errors: '', exit: null };
  let partial = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const parts = (partial + chunk).split('\n');
    partial = parts.pop();
    proc.lines.push(...parts);
  });
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => { proc.errors += chunk; });
  child.on('exit', (code, signal) => { proc.exit = { code, signal }; });
  child.on('error', (e) => { proc.exit = { code: null, signal: null, error: e.message }; });
  return proc;
}

// The first line matching `pattern`, once it is there; fails early if the process has ended.
export async function waitForLine(proc, pattern, timeoutMs, what) {
  return eventually(() => {
    const line = proc.lines.find((l) => pattern.test(l));
    if (!line && proc.exit) {
      throw new Error(`process ended (${JSON.stringify(proc.exit)}) before ${what}:\n` +
        `${proc.lines.join('\n')}\n${proc.errors}`);
    }
    return line;
  }, timeoutMs, what);
}

// Asks a process to end (SIGTERM), and kills it when it has not within two seconds.
export async function stop(proc) {
  if (!proc || proc.exit) {
    return;
  }
  proc.child.kill('SIGTERM');
  try {
    await eventually(() => proc.exit, 2000, 'the process to end');
  } catch {
    proc.child.kill('SIGKILL');
  }
}

// The messages of the bridge's key=value log lines, as [level, message].
export function logEntries(proc) {
  return proc.lines.flatMap((line) => {
    const m = /^time="[^"]*" level=(\w+) msg="((?:[^"\\]|\\.)*)"/.exec(line);
    return m ? [[m[1], m[2]]] : [];
  });
}

// A bridge build listening on 127.0.0.1:`port` (0: a free port); resolves once it serves.
export async function startBridge(executable, port, env = {}) {
  const bridge = startProcess(executable, [], {
    env: { ...process.env, ...env, QUORIN_BRIDGE_ADDRESS: `127.0.0.1:${port}` },
  });
  const listening = await waitForLine(bridge, /\[Bridge\] Listening on port \d+"/, 10000, 'the bridge listening');
  await waitForLine(bridge, /\[Bridge\] The frontend will connect automatically\."/, 5000, 'the bridge started');
  bridge.port = Number(/Listening on port (\d+)/.exec(listening)[1]);
  return bridge;
}
