// The page runtime in headless Chromium: every page message is caught by a fake
// window.external.invoke, and results and events are fed in through the runtime's entry points
// exactly as the renderers do.
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, launchChromium } from './chromium.mjs';

const runtime = readFileSync(new URL('../runtime.js', import.meta.url), 'utf8');
const shell = '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"></head>' +
  '<body><div id="app"></div></body></html>';

let browser;
before(async () => { browser = await launchChromium(); });
after(async () => { await browser?.close(); });

// A page with the runtime loaded. `setup` runs first (it sees `window.__sent`).
async function loadedPage(setup) {
  const page = await browser.newPage();
  await page.setContent(shell);
  await page.evaluate(() => {
    window.__sent = [];
    window.external = { invoke: (text) => window.__sent.push(text) };
  });
  if (setup) {
    await page.evaluate(setup);
  }
  await page.evaluate(runtime);
  return page;
}

const sentTexts = (page) => page.evaluate(() => window.__sent.slice());
const clearSent = (page) => page.evaluate(() => { window.__sent.length = 0; });
const hex = (record) => Buffer.from(JSON.stringify(record), 'utf8').toString('hex');

describe('start-up', () => {
  test('ends by emitting quorin:loaded and leaves an empty backend', async () => {
    const page = await loadedPage(() => { window.backend = { stale: 1 }; window.quorin = { Mine: 7 }; });
    assert.deepEqual(await sentTexts(page), ['{"type":"event","payload":{"name":"quorin:loaded","data":"[]"}}']);
    assert.deepEqual(await page.evaluate(() => window.backend), {});
    assert.deepEqual(await page.evaluate(() => [window.quorin.Mine, Object.keys(window.quorin._).sort()]), [7,
      ['AddIPCListener', 'AddScript', 'Callback', 'Callbacks', 'Init', 'InjectCSS', 'NewBinding', 'Notify']]);
    await page.close();
  });

  test('without window.external, messages go to the native message handler', async () => {
    const page = await browser.newPage();
    await page.setContent(shell);
    await page.evaluate(() => {
      window.__posted = [];
      window.external = undefined;
      window.webkit = { messageHandlers: { external: { postMessage: (t) => window.__posted.push(t) } } };
    });
    await page.evaluate(runtime);
    assert.deepEqual(await page.evaluate(() => window.__posted),
      ['{"type":"event","payload":{"name":"quorin:loaded","data":"[]"}}']);
    await page.close();
  });

  test('under the bridge, messages go to the websocket and IPC listeners see each text', async () => {
    const page = await loadedPage(() => {
      window.__bridged = [];
      window.quorinbridge = { websocket: { send: (t) => window.__bridged.push(t) } };
    });
    await page.evaluate(() => {
      window.__heard = [];
      window.quorin._.AddIPCListener((t) => window.__heard.push(t));
      window.quorin.Log.Info('over the bridge');
    });
    const expected = '{"type":"log","payload":{"level":"info","message":"over the bridge"}}';
    assert.deepEqual(await sentTexts(page), []);
    assert.deepEqual(await page.evaluate(() => window.__bridged.slice(1)), [expected]);
    assert.deepEqual(await page.evaluate(() => window.__heard), [expected]);
    await page.close();
  });

  test('usefirebug loads the debugging console before quorin:loaded', async () => {
    const page = await loadedPage(() => { window.usefirebug = true; });
    assert.deepEqual(await sentTexts(page), [
      '{"type":"log","payload":{"level":"info","message":"Injected firebug"}}',
      '{"type":"event","payload":{"name":"quorin:loaded","data":"[]"}}',
    ]);
    assert.deepEqual(await page.evaluate(() => {
      const script = document.head.querySelector('script');
      return [document.documentElement.getAttribute('debug'), script.getAttribute('type'), script.getAttribute('src')];
    }), ['true', 'application/javascript', '/assets/js/firebug-lite.js#startOpened=true,disableWhenFirebugActive=false']);
    await page.close();
  });
});

describe('log and event messages', () => {
  test('carry no callbackID key and list their data', async () => {
    const page = await loadedPage();
    await clearSent(page);
    await page.evaluate(() => {
      const { Log, Events } = window.quorin;
      Log.Debug('d'); Log.Info('i'); Log.Warning('w'); Log.Error('e'); Log.Fatal('f');
      Events.Emit('plain');
      Events.Emit('numbers', 1, 2);
      Events.Emit('mixed', 'text', { a: null });
    });
    assert.deepEqual(await sentTexts(page), [
      '{"type":"log","payload":{"level":"debug","message":"d"}}',
      '{"type":"log","payload":{"level":"info","message":"i"}}',
      '{"type":"log","payload":{"level":"warning","message":"w"}}',
      '{"type":"log","payload":{"level":"error","message":"e"}}',
      '{"type":"log","payload":{"level":"fatal","message":"f"}}',
      '{"type":"event","payload":{"name":"plain","data":"[]"}}',
      '{"type":"event","payload":{"name":"numbers","data":"[1,2]"}}',
      '{"type":"event","payload":{"name":"mixed","data":"[\\"text\\",{\\"a\\":null}]"}}',
    ]);
    await page.close();
  });

  test('window.onerror sends six error lines', async () => {
    const page = await loadedPage();
    await clearSent(page);
    await page.evaluate(() => window.onerror('boom', 'http://page/app.js', 12, 34, new Error('boom')));
    const lines = (await sentTexts(page)).map((t) => JSON.parse(t).payload);
    assert.deepEqual(lines, [
      { level: 'error', message: '**** Caught Unhandled Error ****' },
      { level: 'error', message: 'Message: boom' },
      { level: 'error', message: 'URL: http://page/app.js' },
      { level: 'error', message: 'Line No: 12' },
      { level: 'error', message: 'Column No: 34' },
      { level: 'error', message: 'error: Error: boom' },
    ]);
    await page.close();
  });
});

describe('calls', () => {
  // Binds main.basic, calls it with `args` and returns the message sent.
  async function callMessage(page, args) {
    await clearSent(page);
    await page.evaluate((a) => { window.__result = window.backend.basic(...a); }, args);
    const texts = await sentTexts(page);
    assert.equal(texts.length, 1);
    return JSON.parse(texts[0]);
  }

  test('bound functions send their arguments as a JSON list', async () => {
    const page = await loadedPage();
    assert.equal(await page.evaluate(() => window.quorin._.NewBinding('main.basic')), undefined);
    const cases = [
      { args: [], data: '[]' },
      { args: [1, 2], data: '[1,2]' },
      { args: ['text'], data: '["text"]' },
    ];
    for (const { args, data } of cases) {
      const message = await callMessage(page, args);
      assert.deepEqual(Object.keys(message), ['type', 'callbackID', 'payload'], `args ${JSON.stringify(args)}`);
      assert.equal(message.type, 'call');
      assert.match(message.callbackID, /^main\.basic-\d+$/);
      assert.deepEqual(message.payload, { bindingName: 'main.basic', data });
    }
    await page.close();
  });

  test('without window.crypto, identifiers come from Math.random', async () => {
    const page = await loadedPage(() => {
      Object.defineProperty(window, 'crypto', { value: undefined, configurable: true });
      Math.random = () => 0.5;
    });
    await page.evaluate(() => window.quorin._.NewBinding('main.basic'));
    const message = await callMessage(page, []);
    assert.equal(message.callbackID, 'main.basic-4503599627370495.5');
    await page.close();
  });

  test('Browser calls send the single argument, not a list', async () => {
    const page = await loadedPage();
    for (const [member, bindingName, arg] of [
      ['OpenURL', '.quorin.Browser.OpenURL', 'https://example.org/?q=1'],
      ['OpenFile', '.quorin.Browser.OpenFile', '/tmp/a file.txt'],
    ]) {
      await clearSent(page);
      await page.evaluate(([m, a]) => { window.quorin.Browser[m](a); }, [member, arg]);
      const message = JSON.parse((await sentTexts(page))[0]);
      assert.ok(message.callbackID.startsWith(bindingName + '-'), message.callbackID);
      assert.deepEqual(message.payload, { bindingName, data: JSON.stringify(arg) });
    }
    await page.close();
  });

  test('Clipboard, Notifications and Tray calls send their one argument, or none', async () => {
    const page = await loadedPage();
    const action = { id: 'open', label: 'Öffnen' };
    const icon = { icon: 'mail-unread', tooltip: '3 ✉', menu: [{ id: 'quit', label: 'Quit' }, { separator: true }] };
    for (const [group, member, args, data] of [
      ['Clipboard', 'SetText', ['grüße ✓'], '"grüße ✓"'],
      ['Clipboard', 'SetText', [42], '"42"'],
      ['Clipboard', 'Text', [], undefined],
      ['Notifications', 'Send', ['Title', 'Body'], '{"title":"Title","body":"Body"}'],
      ['Notifications', 'Send', ['Title only'], '{"title":"Title only","body":""}'],
      ['Notifications', 'Send', [{ title: 'T', actions: [action] }], JSON.stringify({ title: 'T', actions: [action] })],
      ['Notifications', 'Close', [41], '41'],
      ['Tray', 'Show', [icon], JSON.stringify(icon)],
      ['Tray', 'SetIcon', ['/opt/app/tray.png'], '"/opt/app/tray.png"'],
      ['Tray', 'SetTooltip', ['idle'], '"idle"'],
      ['Tray', 'SetMenu', [[]], '[]'],
      ['Tray', 'Hide', [], undefined],
    ]) {
      await clearSent(page);
      await page.evaluate(([g, m, a]) => { window.quorin[g][m](...a); }, [group, member, args]);
      const message = JSON.parse((await sentTexts(page))[0]);
      const bindingName = `.quorin.${group}.${member}`;
      assert.ok(message.callbackID.startsWith(bindingName + '-'), message.callbackID);
      assert.deepEqual(message.payload, data === undefined ? { bindingName } : { bindingName, data }, bindingName);
    }
    await page.close();
  });

  test('Menu.Set sends the description as it is', async () => {
    const page = await loadedPage();
    const menu = [{ label: 'File', items: [{ id: 'save', label: 'Save', accelerator: 'Ctrl+S' }] }];
    await clearSent(page);
    await page.evaluate((m) => { window.quorin.Menu.Set(m); }, menu);
    const message = JSON.parse((await sentTexts(page))[0]);
    assert.ok(message.callbackID.startsWith('.quorin.Menu.Set-'), message.callbackID);
    assert.deepEqual(message.payload, { bindingName: '.quorin.Menu.Set', data: JSON.stringify(menu) });
    await page.close();
  });

  test('results settle the pending call', async () => {
    const page = await loadedPage();
    await page.evaluate(() => window.quorin._.NewBinding('main.basic'));
    // Hex text broken by blanks and line breaks still decodes.
    const spaced = (text) => text.replace(/(.{10})/g, '$1 \n\t');
    const cases = [
      { name: 'data', record: (id) => ({ callbackid: id, data: 'Hello World!' }), outcome: ['resolved', 'Hello World!'] },
      { name: 'empty error', record: (id) => ({ callbackid: id, error: '', data: 5 }), outcome: ['resolved', 5] },
      { name: 'error text', record: (id) => ({ callbackid: id, error: 'no' }), outcome: ['rejected', 'no'] },
      { name: 'non-ASCII', record: (id) => ({ callbackid: id, data: 'grüße ✓ <&>' }), outcome: ['resolved', 'grüße ✓ <&>'] },
      { name: 'spaced hex', record: (id) => ({ callbackid: id, data: [1, { a: 'b' }] }), outcome: ['resolved', [1, { a: 'b' }]], spaced: true },
    ];
    for (const c of cases) {
      const { callbackID } = await callMessage(page, []);
      const text = c.spaced ? spaced(hex(c.record(callbackID))) : hex(c.record(callbackID));
      const outcome = await page.evaluate(async (t) => {
        window.quorin._.Callback(t);
        // The rejection value is the text itself, not an Error.
        return window.__result.then((v) => ['resolved', v], (e) => ['rejected', e]);
      }, text);
      assert.deepEqual(outcome, c.outcome, c.name);
    }
    await page.close();
  });

  test('bad results are reported and thrown', async () => {
    const page = await loadedPage();
    await clearSent(page);
    const unknown = await page.evaluate((t) => {
      try { window.quorin._.Callback(t); return 'no throw'; } catch (e) { return e.message; }
    }, hex({ callbackid: 'main.basic-1', data: 1 }));
    assert.equal(unknown, "Callback 'main.basic-1' not registed!!!");

    // JSON that is not a record names no call.
    const notRecord = await page.evaluate((t) => {
      try { window.quorin._.Callback(t); return 'no throw'; } catch (e) { return e.message; }
    }, Buffer.from('null').toString('hex'));
    assert.equal(notRecord, "Callback 'undefined' not registed!!!");

    const invalid = await page.evaluate((t) => {
      try { window.quorin._.Callback(t); return 'no throw'; } catch (e) { return e.message; }
    }, Buffer.from('not json').toString('hex'));
    assert.match(invalid, /^Invalid JSON passed to callback: .+\. Message: not json$/);
    assert.deepEqual((await sentTexts(page)).map((t) => JSON.parse(t)),
      [{ type: 'log', payload: { level: 'debug', message: invalid } }]);
    await page.close();
  });

  test('answers sent together settle each as if it had come alone', async () => {
    const page = await loadedPage();
    await page.evaluate(() => window.quorin._.NewBinding('main.basic'));
    const text = (t) => Buffer.from(t).toString('hex');
    // Each case's answers: `good` answers the call of that index; anything else is sent as it is.
    const cases = [
      { name: 'all good', answers: ['good0', 'good1', 'good2'], settled: [0, 1, 2] },
      { name: 'an unknown call', answers: ['good0', hex({ callbackid: 'nobody', data: 1 }), 'good2'], settled: [0, 2] },
      { name: 'not JSON', answers: ['good0', text('not json'), 'good1'], settled: [0, 1] },
      { name: 'an empty answer', answers: ['good0', '', 'good1'], settled: [0, 1] },
      { name: 'upper-case digits', answers: ['GOOD0', 'good1'], settled: [1] },
      { name: 'one answer spelling two', answers: ['pair01', 'good2'], settled: [2] },
      { name: 'a page Callback', answers: ['good0', 'good1'], settled: [0, 1], hooked: true },
    ];
    for (const c of cases) {
      await clearSent(page);
      await page.evaluate(() => {
        window.__settled = [];
        window.__passed = 0;
        for (let i = 0; i < 3; i++) {
          window.backend.basic().then((v) => window.__settled.push(v), () => {});
        }
      });
      const ids = (await sentTexts(page)).map((t) => JSON.parse(t).callbackID);
      const good = (i) => hex({ callbackid: ids[i], data: i });
      const answers = c.answers.map((a) => {
        if (a.startsWith('good')) return good(Number(a.slice(4)));
        if (a.startsWith('GOOD')) return good(Number(a.slice(4))).toUpperCase();
        if (a === 'pair01') return text(`${JSON.stringify({ callbackid: ids[0], data: 0 })},${JSON.stringify({ callbackid: ids[1], data: 1 })}`);
        return a;
      });
      const [settled, passed] = await page.evaluate(async ({ joined, hooked }) => {
        const own = window.quorin._.Callback;
        if (hooked) window.quorin._.Callback = (t) => { window.__passed++; return own(t); };
        window.quorin._.Callbacks(joined);
        window.quorin._.Callback = own;
        await new Promise((r) => setTimeout(r, 0));
        return [window.__settled, window.__passed];
      }, { joined: answers.join(','), hooked: !!c.hooked });
      assert.deepEqual(settled, c.settled, c.name);
      assert.equal(passed, c.hooked ? answers.length : 0, c.name);
    }
    await page.close();
  });

  test('a time-out rejects, and a late result is consumed quietly', async () => {
    const page = await loadedPage();
    await page.evaluate(() => {
      window.quorin._.NewBinding('main.slow');
      window.backend.slow.setTimeout(30);
    });
    assert.equal(await page.evaluate(() => window.backend.slow.getTimeout()), 30);
    await clearSent(page);
    const outcome = await page.evaluate(() => window.backend.slow().then(() => 'resolved', (e) => e.message));
    const { callbackID } = JSON.parse((await sentTexts(page))[0]);
    assert.equal(outcome, `Call to main.slow timed out. Request ID: ${callbackID}`);
    const late = await page.evaluate((t) => {
      window.quorin._.Callback(t);
      return 'accepted';
    }, hex({ callbackid: callbackID, data: 1 }));
    assert.equal(late, 'accepted');
    await page.close();
  });

  test('a send that throws leaves the promise pending and reports to the console', async () => {
    const page = await loadedPage();
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    const state = await page.evaluate(async () => {
      window.quorin._.NewBinding('main.basic');
      window.external.invoke = () => { throw new Error('channel gone'); };
      const p = window.backend.basic();
      const marker = {};
      const first = await Promise.race([p, new Promise((r) => setTimeout(() => r(marker), 20))]);
      return first === marker ? 'pending' : 'settled';
    });
    assert.equal(state, 'pending');
    await eventually(() => errors.some((e) => e.includes('channel gone')), 2000, 'console error');
    await page.close();
  });

  test('an argument without JSON text fails its call at once and sends nothing', async () => {
    const page = await loadedPage();
    await page.evaluate(() => window.quorin._.NewBinding('main.basic'));
    await clearSent(page);
    const outcomes = await page.evaluate(async () => {
      const cyclic = {};
      cyclic.self = cyclic;
      const calls = [window.backend.basic(cyclic), window.backend.basic(1n),
        window.quorin.Menu.Set([{ label: 'x', n: 2n }])];
      return Promise.all(calls.map((p) => p.then(() => 'resolved', (e) => e.name)));
    });
    assert.deepEqual(outcomes, ['TypeError', 'TypeError', 'TypeError']);
    assert.deepEqual(await sentTexts(page), []);
    await page.close();
  });
});

describe('result decoding', () => {
  // The decoding every result text had before the bulk path: the definition of what Callback
  // makes of a text, which each path must match, result and error alike.
  function generalDecoding(text) {
    return decodeURIComponent(text.replace(/\s/g, '').replace(/[0-9a-f]{2}/g, '%$&'));
  }
  const hexOf = (text) => Buffer.from(text, 'utf8').toString('hex');
  const record = (data) => `{"callbackid":"main.basic-7","data":${JSON.stringify(data)}}`;
  const cases = [
    { name: 'text JSON escapes and multi-byte characters', hex: hexOf(record('é ✓ 😀 "<&>\\\n\t\u2028')) },
    { name: 'empty', hex: '' },
    { name: 'upper-case digits stay undecoded', hex: hexOf('"ok"').toUpperCase() },
    { name: 'upper-case digits among lower-case ones', hex: hexOf('"ok"').replace('6f', '6F') },
    { name: 'white space is ignored', hex: ' ' + hexOf(record([1, 'a'])).replace(/(.{6})/g, '$1\n\t ') },
    { name: 'an odd digit stays', hex: hexOf('[1]') + '7' },
    { name: 'other characters stay', hex: 'zz' + hexOf('1') },
    { name: 'a byte order mark is kept', hex: 'efbbbf' + hexOf('5') },
    { name: 'NUL', hex: '00' },
    { name: 'ill-formed UTF-8 byte', hex: 'ff' },
    { name: 'encoded surrogate', hex: '22eda08022' },
    { name: 'overlong form', hex: 'c0af' },
    { name: 'cut sequence', hex: '22e282' },
    { name: 'non-ASCII digit look-alike', hex: hexOf('1') + '\uff11' },
  ];
  // The engine's own hex reader, the table for engines without it, and no bulk path at all.
  const engines = [
    { name: 'as it is', setup: null },
    { name: 'without Uint8Array.fromHex', setup: () => { delete Uint8Array.fromHex; } },
    { name: 'without TextDecoder', setup: () => { delete window.TextDecoder; } },
  ];

  test('every path decodes as the general decoding does, errors and log lines alike', async () => {
    for (const engine of engines) {
      const page = await loadedPage(engine.setup);
      await page.evaluate(() => window.quorin._.NewBinding('main.basic'));
      for (const c of cases) {
        const outcome = await page.evaluate(async ([text, generalSource, cleanup]) => {
          // The pending call the record names, registered under its identifier.
          const random = window.crypto.getRandomValues;
          window.crypto.getRandomValues = (a) => { a[0] = 7; return a; };
          const settled = window.backend.basic().then((v) => ['resolved', v], (e) => ['rejected', e]);
          window.crypto.getRandomValues = random;
          window.__sent.length = 0;
          const general = new Function('return ' + generalSource)();
          let expected;
          try { expected = ['decoded', general(text)]; } catch (e) { expected = ['threw', e.name, e.message]; }
          // The parser's words are this engine's.
          let parseError = null;
          try { if (expected[0] === 'decoded') JSON.parse(expected[1]); } catch (e) { parseError = e.message; }
          let got;
          try {
            window.quorin._.Callback(text);
            got = ['settled'];
          } catch (e) {
            got = ['threw', e.name, e.message];
          }
          const sent = window.__sent.slice();
          // A call left pending is settled, so that the next case can take its identifier.
          if (got[0] !== 'settled') window.quorin._.Callback(cleanup);
          return { expected, parseError, got, sent, settled: got[0] === 'settled' ? await settled : null };
        }, [c.hex, generalDecoding.toString(), hexOf(record(null))]);
        const what = `${engine.name}: ${c.name}`;
        if (outcome.expected[0] === 'threw') {
          assert.deepEqual(outcome.got, outcome.expected, what);
          assert.equal(outcome.expected[1], 'URIError', what);
          assert.deepEqual(outcome.sent, [], what);
          continue;
        }
        const decoded = outcome.expected[1];
        if (outcome.parseError !== null) {
          const message = `Invalid JSON passed to callback: ${outcome.parseError}. Message: ${decoded}`;
          assert.deepEqual(outcome.got, ['threw', 'Error', message], what);
          assert.deepEqual(outcome.sent.map((t) => JSON.parse(t)),
            [{ type: 'log', payload: { level: 'debug', message } }], what);
          continue;
        }
        const parsed = JSON.parse(decoded);
        if (parsed !== null && typeof parsed === 'object' && parsed.callbackid === 'main.basic-7') {
          assert.deepEqual(outcome.got, ['settled'], what);
          assert.deepEqual(outcome.settled, ['resolved', parsed.data], what);
        } else {
          assert.deepEqual(outcome.got, ['threw', 'Error', `Callback '${parsed?.callbackid}' not registed!!!`], what);
        }
      }
      // Literal outcomes of a few, so that the reference above cannot drift with the code.
      const literal = await page.evaluate(([a, b]) => [a, b].map((t) => {
        try { window.quorin._.Callback(t); return 'settled'; } catch (e) { return e.name + ': ' + e.message; }
      }), [hexOf('[1]').toUpperCase(), 'ff']);
      assert.match(literal[0], /^Error: Invalid JSON passed to callback: .+\. Message: 5B15D$/, engine.name);
      assert.match(literal[1], /^URIError: /, engine.name);
      await page.close();
    }
  });

  test('results of every size arrive intact', async () => {
    const unit = 'é ✓ 😀 "quoted" \\ <&> \n\t\u2028 plain text ';
    const sizes = [0, 1, 64 * 1024, 4 * 1024 * 1024];
    for (const engine of engines.slice(0, 2)) {
      const page = await loadedPage(engine.setup);
      await page.evaluate(() => window.quorin._.NewBinding('main.basic'));
      for (const size of sizes) {
        const data = unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
        const intact = await page.evaluate(([hex, expected]) => {
          const random = window.crypto.getRandomValues;
          window.crypto.getRandomValues = (a) => { a[0] = 7; return a; };
          const settled = window.backend.basic();
          window.crypto.getRandomValues = random;
          window.quorin._.Callback(hex);
          return settled.then((v) => v === expected);
        }, [hexOf(record(data)), data]);
        assert.equal(intact, true, `${engine.name}: ${size} characters`);
      }
      await page.close();
    }
  });
});

describe('NewBinding', () => {
  test('builds the object path under window.backend', async () => {
    const page = await loadedPage();
    const shape = await page.evaluate(() => {
      const { NewBinding } = window.quorin._;
      NewBinding('main.basic');
      NewBinding('main.Greeter.Hello');
      NewBinding('main.Greeter.Bye');
      const b = window.backend;
      return [typeof b.basic, Object.keys(b.Greeter), typeof b.Greeter.Hello, typeof b.Greeter.Bye];
    });
    assert.deepEqual(shape, ['function', ['Hello', 'Bye'], 'function', 'function']);
    await clearSent(page);
    await page.evaluate(() => { window.backend.Greeter.Bye('x'); });
    assert.equal(JSON.parse((await sentTexts(page))[0]).payload.bindingName, 'main.Greeter.Bye');
    await page.close();
  });

  test('rejects segments that are not identifiers', async () => {
    const page = await loadedPage();
    const cases = [
      { name: 'main.my-obj.fn', error: 'my-obj is not a valid javascript identifier.', backend: {} },
      { name: 'main.obj.1fn', error: '1fn is not a valid javascript identifier.', backend: { obj: {} } },
      { name: 'main.if', error: 'if is not a valid javascript identifier.', backend: {} },
    ];
    for (const c of cases) {
      const result = await page.evaluate((name) => {
        window.backend = {};
        const e = window.quorin._.NewBinding(name);
        return [e instanceof Error, e && e.message, window.backend];
      }, c.name);
      assert.deepEqual(result, [true, c.error, c.backend], c.name);
    }
    assert.deepEqual(await sentTexts(page), ['{"type":"event","payload":{"name":"quorin:loaded","data":"[]"}}']);
    await page.close();
  });

  // A page whose policy has no 'unsafe-eval' (a folder of files with its own policy): the
  // compiler refuses every text, and the names are judged by their form alone.
  test('judges names the same where the page refuses to compile text, asking the compiler once', async () => {
    const page = await loadedPage(() => {
      window.__compiles = 0;
      window.Function = function () {
        window.__compiles++;
        throw new EvalError('Refused to evaluate a string as JavaScript');
      };
    });
    const results = await page.evaluate(() => ['main.Checks.Report', 'main.café', 'main.my-obj.fn', 'main.obj.1fn',
      'main.if', 'main.let'].map((name) => {
      window.backend = {};
      const e = window.quorin._.NewBinding(name);
      return e ? e.message : Object.keys(window.backend)[0];
    }));
    assert.deepEqual(results, ['Checks', 'café', 'my-obj is not a valid javascript identifier.',
      '1fn is not a valid javascript identifier.', 'if is not a valid javascript identifier.', 'let']);
    assert.equal(await page.evaluate(() => window.__compiles), 1);
    await page.close();
  });

  test('a "__proto__" segment stays inside window.backend', async () => {
    const page = await loadedPage();
    const leaked = await page.evaluate(() => {
      window.quorin._.NewBinding('main.__proto__.polluted');
      window.quorin._.NewBinding('main.constructor');
      return [typeof ({}).polluted, typeof window.backend.__proto__.polluted, typeof Object.prototype.constructor];
    });
    assert.deepEqual(leaked, ['undefined', 'function', 'function']);
    await page.close();
  });
});

describe('events', () => {
  test('Notify honours listener counts', async () => {
    const page = await loadedPage();
    const calls = await page.evaluate(() => {
      const { Events, _ } = window.quorin;
      const calls = [];
      const record = (tag) => (...args) => calls.push([tag, ...args]);
      Events.OnMultiple('once', record('a'), 1);
      Events.OnMultiple('once', record('b'), 1);
      Events.OnMultiple('twice', record('t'), 2);
      Events.OnMultiple('zero', record('z'), 0);
      Events.OnMultiple('negative', record('n'), -5);
      Events.On('on', record('o'));
      for (let i = 0; i < 3; i++) {
        for (const name of ['once', 'twice', 'zero', 'negative', 'on']) {
          _.Notify(name, JSON.stringify([i, 'x']));
        }
      }
      _.Notify('nobody', '[1]');
      return calls;
    });
    const count = (tag) => calls.filter((c) => c[0] === tag).length;
    assert.deepEqual(calls.slice(0, 2), [['a', 0, 'x'], ['b', 0, 'x']]);
    assert.deepEqual({ a: count('a'), b: count('b'), t: count('t'), z: count('z'), n: count('n'), o: count('o') },
      { a: 1, b: 1, t: 2, z: 3, n: 3, o: 3 });
    await page.close();
  });

  test('event data that is not JSON is logged once per listener', async () => {
    const page = await loadedPage();
    await clearSent(page);
    const calls = await page.evaluate(() => {
      const calls = [];
      window.quorin.Events.On('ev', (...args) => calls.push(args.length));
      window.quorin.Events.On('ev', (...args) => calls.push(args.length));
      window.quorin._.Notify('ev', '{broken');
      window.quorin._.Notify('ev', '');
      return calls;
    });
    assert.deepEqual(calls, [0, 0, 0, 0]);
    const expected = '{"type":"log","payload":{"level":"error","message":"Invalid JSON data sent to notify. Event name = ev"}}';
    assert.deepEqual(await sentTexts(page), [expected, expected]);
    await page.close();
  });

  test('a throwing listener neither stops the others nor stays when used up', async () => {
    const page = await loadedPage();
    const result = await page.evaluate(() => {
      const { Events, _ } = window.quorin;
      const calls = [];
      Events.OnMultiple('ev', () => { calls.push('bad'); throw new Error('listener failed'); }, 1);
      Events.On('ev', () => calls.push('good'));
      let thrown = null;
      try { _.Notify('ev', '[]'); } catch (e) { thrown = e.message; }
      _.Notify('ev', '[]');
      return [thrown, calls];
    });
    assert.deepEqual(result, ['listener failed', ['bad', 'good', 'good']]);
    await page.close();
  });

  test('heartbeats emit until acknowledged', async () => {
    const page = await loadedPage();
    await clearSent(page);
    await page.evaluate(() => {
      window.__acks = 0;
      window.quorin.Events.Heartbeat('hb', 15, () => { window.__acks++; });
    });
    const beat = '{"type":"event","payload":{"name":"hb","data":"[]"}}';
    const beats = async () => (await sentTexts(page)).filter((t) => t === beat).length;
    await eventually(async () => (await beats()) >= 2, 2000, 'two heartbeats');
    await page.evaluate(() => window.quorin.Events.Acknowledge('hb'));
    const stopped = await beats();
    // Another heartbeat beating three times proves time has passed without the first one.
    await page.evaluate(() => window.quorin.Events.Heartbeat('witness', 15, () => {}));
    const witness = '{"type":"event","payload":{"name":"witness","data":"[]"}}';
    await eventually(async () => (await sentTexts(page)).filter((t) => t === witness).length >= 3, 2000, 'witness beats');
    assert.equal(await beats(), stopped);
    // The entry stays: a second acknowledgement calls the callback again.
    await page.evaluate(() => window.quorin.Events.Acknowledge('hb'));
    assert.equal(await page.evaluate(() => window.__acks), 2);

    await clearSent(page);
    const unknown = await page.evaluate(() => {
      try { window.quorin.Events.Acknowledge('nope'); return 'no throw'; } catch (e) { return e.message; }
    });
    assert.equal(unknown, "Cannot acknowledge unknown heartbeat 'nope'");
    assert.ok((await sentTexts(page)).includes(
      '{"type":"log","payload":{"level":"error","message":"Cannot acknowledge unknown heartbeat \'nope\'"}}'));
    await page.evaluate(() => window.quorin.Events.Acknowledge('witness'));
    await page.close();
  });
});

describe('page helpers', () => {
  test('AddScript runs the script and confirms it, also when it throws', async () => {
    const page = await loadedPage();
    await clearSent(page);
    await page.evaluate(() => {
      window.quorin._.AddScript('window.__ran = "yes";', 'syncjs:1:2');
      window.quorin._.AddScript('throw new Error("boom")', 'syncjs:1:3');
      window.quorin._.AddScript('window.__quiet = true;', '');
    });
    const payloads = (await sentTexts(page)).map((t) => JSON.parse(t).payload);
    assert.deepEqual(payloads[0], { name: 'syncjs:1:2', data: '[]' });
    assert.deepEqual(payloads.slice(1, 3).map((p) => p.message),
      ['**** Caught Unhandled Error ****', 'Message: Uncaught Error: boom']);
    assert.equal(payloads[6].message, 'error: Error: boom');
    assert.deepEqual(payloads.slice(7), [{ name: 'syncjs:1:3', data: '[]' }]);
    assert.deepEqual(await page.evaluate(() => [window.__ran, window.__quiet]), ['yes', true]);
    await page.close();
  });

  test('InjectCSS adds a text/css style element to the head', async () => {
    const page = await loadedPage();
    const result = await page.evaluate(() => {
      window.quorin._.InjectCSS('#app { color: rgb(1, 2, 3) }');
      const style = document.head.querySelector('style');
      return [style.getAttribute('type'), style.textContent, getComputedStyle(document.getElementById('app')).color];
    });
    assert.deepEqual(result, ['text/css', '#app { color: rgb(1, 2, 3) }', 'rgb(1, 2, 3)']);
    await page.close();
  });

  test('Init calls its function at once and returns nothing', async () => {
    const page = await loadedPage();
    assert.deepEqual(await page.evaluate(() => {
      let called = 0;
      const r = window.quorin._.Init(() => { called++; return 'ignored'; });
      return [called, r === undefined];
    }), [1, true]);
    await page.close();
  });
});

describe('page stores', () => {
  const frontend = (name, value) =>
    JSON.stringify({ type: 'event', payload: { name: `quorin:sync:store:updatedbyfrontend:${name}`, data: JSON.stringify([value]) } });

  test('set, update and subscribe send and tell in order', async () => {
    const page = await loadedPage();
    await clearSent(page);
    const seen = await page.evaluate(() => {
      const seen = [];
      window.__store = new window.quorin.Store.New('counter', 7);
      window.__store.subscribe((v) => seen.push(['first', v]));
      window.__store.subscribe((v) => seen.push(['second', v]));
      window.__store.set(8);
      window.__store.update((v) => v + 1);
      return seen;
    });
    assert.deepEqual(seen, [['first', 8], ['second', 8], ['first', 9], ['second', 9]]);
    assert.deepEqual(await sentTexts(page), [frontend('counter', '7'), frontend('counter', '8'), frontend('counter', '9')]);
    await page.close();
  });

  test('a backend update is taken and not echoed', async () => {
    const page = await loadedPage();
    const seen = await page.evaluate(() => {
      const seen = [];
      const store = new window.quorin.Store.New('shared', { n: 1 });
      store.subscribe((v) => seen.push(v));
      window.__sent.length = 0;
      window.quorin._.Notify('quorin:sync:store:updatedbybackend:shared', JSON.stringify([JSON.stringify({ n: 42 })]));
      store.update((v) => { seen.push(['updater saw', v]); return v; });
      return seen;
    });
    assert.deepEqual(seen, [{ n: 42 }, ['updater saw', { n: 42 }], { n: 42 }]);
    assert.deepEqual(await sentTexts(page), [frontend('shared', '{"n":42}')]);
    await page.close();
  });

  test('any initial value is stored and sent, falsy ones too; none or null sends nothing', async () => {
    const page = await loadedPage();
    const cases = [
      { args: [0], seen: 0, sent: ['0'] },
      { args: [''], seen: '', sent: ['""'] },
      { args: [false], seen: false, sent: ['false'] },
      { args: [7], seen: 7, sent: ['7'] },
      { args: [], seen: 'undefined', sent: [] },
      { args: [undefined], seen: 'undefined', sent: [] },
      { args: [null], seen: 'undefined', sent: [] },
    ];
    for (const c of cases) {
      await clearSent(page);
      const seen = await page.evaluate((args) => {
        let seen = 'not called';
        const store = new window.quorin.Store.New('falsy', ...args);
        store.update((v) => { seen = v === undefined ? 'undefined' : v; return 'x'; });
        return seen;
      }, c.args);
      const label = `initial ${JSON.stringify(c.args)}`;
      assert.equal(seen, c.seen, label);
      assert.deepEqual(await sentTexts(page), [...c.sent, '"x"'].map((v) => frontend('falsy', v)), label);
    }
    await page.close();
  });

  test('a page the window loaded again asks for the backend value instead of sending its own', async () => {
    const page = await loadedPage(() => { window.quorinPageStartedAgain = true; });
    await clearSent(page);
    const seen = await page.evaluate(() => {
      const seen = [window.quorinPageStartedAgain];
      const counter = new window.quorin.Store.New('counter', 0);
      new window.quorin.Store.New('empty');
      counter.subscribe((v) => seen.push(v));
      seen.push(['kept', 0]);
      window.quorin._.Notify('quorin:sync:store:updatedbybackend:counter', JSON.stringify(['41']));
      counter.update((v) => v + 1);
      return seen;
    });
    assert.deepEqual(seen, [undefined, ['kept', 0], 41, 42]);
    const request = (name) =>
      JSON.stringify({ type: 'event', payload: { name: `quorin:sync:store:requestedbyfrontend:${name}`, data: '[]' } });
    assert.deepEqual(await sentTexts(page), [request('counter'), request('empty'), frontend('counter', '42')]);
    await page.close();
  });

  test('New throws when window.quorin is gone', async () => {
    const page = await loadedPage();
    const message = await page.evaluate(() => {
      const New = window.quorin.Store.New;
      delete window.quorin;
      try { new New('s', 1); return 'no throw'; } catch (e) { return e.message; }
    });
    assert.equal(message, 'Quorin is not initialised');
    await page.close();
  });
});
