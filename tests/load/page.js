// The page side of the load probe. Runs the cases one after the other and reports each outcome
// to the bound Probe.Report as one JSON object with a `phase`. Every wait is bounded: a call or an
// event that never comes ends in a report saying what was missing, never in silence.
(function () {
  'use strict';
  var P = window.backend.Probe;
  var Events = window.quorin.Events;
  var N = window.loadCalls || 100000;

  function report(state) {
    return P.Report(JSON.stringify(state));
  }

  function within(ms, promise, what) {
    var timer;
    var expired = new Promise(function (resolve, reject) {
      timer = setTimeout(function () { reject(new Error('timed out waiting for ' + what)); }, ms);
    });
    return Promise.race([promise, expired]).finally(function () { clearTimeout(timer); });
  }

  // How a call settled, as a record the driver compares.
  function settled(promise, ms) {
    return within(ms, promise, 'the answer').then(
      function (value) { return { resolved: value }; },
      function (e) {
        if (e instanceof Error && e.message === 'timed out waiting for the answer') {
          return { pending: true };
        }
        return { rejected: e instanceof Error ? 'Error: ' + e.message : e, type: typeof e };
      });
  }

  // Every result the renderer delivers passes here. The page runtime refuses one whose identifier
  // it does not know, which is how a duplicated answer would show.
  // The refused calls of case 3 that carry an identifier are answered with the reason, though
  // the runtime never made them: those answers are kept apart.
  var delivered = 0;
  var refused = 0;
  var handMade = {};
  var callback = window.quorin._.Callback;
  window.quorin._.Callback = function (text) {
    delivered++;
    try {
      return callback(text);
    } catch (e) {
      var answer = JSON.parse(decodeURIComponent(text.replace(/[0-9a-f]{2}/g, '%$&')));
      if (/^nb-/.test(answer.callbackid)) {
        handMade[answer.callbackid] = answer.error;
      } else {
        refused++;
      }
      throw e;
    }
  };

  // 1. Calls pipelined: `outstanding` of them in flight at any time (each answer sends the next),
  // or, with outstanding 0, all of them fired before the first answer can arrive.
  async function pipelined(run, outstanding) {
    var before = await P.Memory();
    await report({ phase: 'case1', run: run, state: 'start', calls: N, outstanding: outstanding,
      rss_kib: before[0], hwm_kib: before[1] });
    var sent = 0, answered = 0, wrong = 0, failed = 0, firstWrong = null;
    var seen = new Uint8Array(N);
    var deliveredBefore = delivered;
    var t0 = performance.now();
    var firedMs = null;
    var all = new Promise(function (resolve) {
      function send() {
        var i = sent++;
        P.Echo('call-' + i).then(function (value) {
          if (value !== 'call-' + i || seen[i]) {
            wrong++;
            if (firstWrong === null) firstWrong = { index: i, value: value };
          }
          seen[i] = 1;
          done();
        }, function (e) {
          failed++;
          if (firstWrong === null) firstWrong = { index: i, error: String(e) };
          done();
        });
        if (sent === N) firedMs = performance.now() - t0;
      }
      function done() {
        answered++;
        if (answered % 10000 === 0 && answered < N) {
          report({ phase: 'case1', run: run, state: 'progress', answered: answered });
        }
        if (sent < N) send();
        if (answered === N) resolve();
      }
      var first = outstanding > 0 ? Math.min(outstanding, N) : N;
      while (sent < first) send();
    });
    var outcome = 'answered';
    try {
      await within(120000, all, 'the answers');
    } catch (e) {
      outcome = 'timed out';
    }
    var totalMs = performance.now() - t0;
    var after = await P.Memory();
    var missing = 0;
    for (var k = 0; k < N; k++) if (!seen[k]) missing++;
    await report({
      phase: 'case1', run: run, state: 'done', outcome: outcome, calls: N, sent: sent,
      answered: answered, wrong: wrong, failed: failed, missing: missing, first_wrong: firstWrong,
      refused: refused, delivered: delivered - deliveredBefore, fired_ms: Math.round(firedMs),
      total_ms: Math.round(totalMs), rss_kib: after[0], hwm_kib: after[1],
    });
  }

  // 2. Failing calls, and a call that blocks while other traffic goes on.
  async function blocking() {
    var failures = {
      text: await settled(P.Fail('boom'), 10000),
      noText: await settled(P.FailWithoutText(), 10000),
    };
    await report({ phase: 'case2', state: 'failures', results: failures });

    var K = 20;
    var started = new Promise(function (resolve) {
      Events.OnMultiple('load:blocking', resolve, 1);
    });
    var pingsBack = 0;
    var allBack = new Promise(function (resolve) {
      Events.On('load:ping', function () { if (++pingsBack === K) resolve(); });
    });
    var t0 = performance.now();
    var block = P.Block(3000).then(function (value) {
      return { value: value, ms: performance.now() - t0 };
    });
    await within(20000, started, 'the blocking call to start');
    var t1 = performance.now();
    var echoes = [];
    for (var i = 0; i < 10; i++) {
      echoes.push(await within(20000, P.Echo('while blocked ' + i), 'an echo'));
    }
    for (i = 0; i < K; i++) Events.Emit('load:ping', i);
    for (i = 0; i < K; i++) window.quorin.Log.Error('load: page log line ' + i);
    await within(20000, allBack, 'the pings to come back');
    await report({
      phase: 'case2', state: 'quick', echoes: echoes, pings_back: pingsBack,
      ms: Math.round(performance.now() - t1),
    });
    var b = await within(30000, block, 'the blocking call');
    await report({ phase: 'case2', state: 'unblocked', value: b.value, ms: Math.round(b.ms) });
  }

  // 3. Messages outside the protocol, posted straight to the channel, then calls whose texts
  // carry what a text can hold.
  var hugeLength = 8 * 1024 * 1024;
  function bigText() {
    // Every class of character the response escapes or encodes differently, repeated.
    var unit = 'plain ascii, "quotes" \\ <>& \u00e9\u20ac\ud83d\ude00 \u2028\u2029 \t\n\u0001\u001f|';
    var parts = [];
    for (var n = 0; n * unit.length < hugeLength; n++) parts.push(unit + n);
    return parts.join('');
  }

  var malformed = [
    ['not json', 'this is not JSON'],
    ['empty', ''],
    ['cut off', '{"type":"call","callbackID":"cut-1","payload":{"bindingName":"main.Probe.Echo"'],
    ['trailing text', '{"type":"log","payload":{"level":"error","message":"x"}} and more'],
    ['array', '[1,2,3]'],
    ['unknown type', '{"type":"nope","payload":{}}'],
    ['capital type', '{"type":"Call","callbackID":"cap-1","payload":{"bindingName":"main.Probe.Echo","data":"[]"}}'],
    ['missing type', '{"payload":{"level":"error","message":"x"}}'],
    ['numeric type', '{"type":7,"payload":{}}'],
    ['numeric callback id', '{"type":"call","callbackID":7,"payload":{"bindingName":"main.Probe.Echo","data":"[]"}}'],
    ['no binding name', '{"type":"call","callbackID":"nb-1","payload":{"data":"[]"}}'],
    ['null binding name', '{"type":"call","callbackID":"nb-2","payload":{"bindingName":null}}'],
    ['numeric binding name', '{"type":"call","callbackID":"nb-3","payload":{"bindingName":5}}'],
    ['payload not an object', '{"type":"log","payload":"text"}'],
    ['no payload', '{"type":"log"}'],
    ['event data not JSON', '{"type":"event","payload":{"name":"load:bad","data":"not json"}}'],
    ['event data an object', '{"type":"event","payload":{"name":"load:bad","data":"{}"}}'],
    ['log level not text', '{"type":"log","payload":{"level":3,"message":"x"}}'],
    ['raw NUL in a string', '{"type":"log","payload":{"level":"error","message":"nul\u0000inside"}}'],
    ['raw lone surrogate in a string', '{"type":"log","payload":{"level":"error","message":"lone \ud800 raw"}}'],
    ['escaped lone surrogate in a log', '{"type":"log","payload":{"level":"error","message":"lone \\ud800 escaped"}}'],
  ];
  var nonText = [
    ['number', 42],
    ['boolean', true],
    ['null', null],
    ['object', { type: 'call' }],
    ['array', [1, 2]],
    ['ArrayBuffer', new ArrayBuffer(8)],
    ['Uint8Array', new Uint8Array([0, 128, 255])],
    ['undefined', undefined],
    // Cannot be carried at all: the engine drops it without a word, and nothing arrives.
    ['function', function () {}],
  ];

  // The waits are long because a sanitizer build takes over a minute over the 8 MiB texts.
  async function malformedMessages() {
    var post = function (value) { window.external.invoke(value); };
    var thrown = {};
    // The engine may refuse a value by throwing or through the promise postMessage returns.
    function postAll(table) {
      table.forEach(function (entry) {
        var refuse = function (e) { thrown[entry[0]] = String(e); };
        try {
          var result = post(entry[1]);
          if (result && typeof result.then === 'function') result.then(null, refuse);
        } catch (e) {
          refuse(e);
        }
      });
    }
    postAll(malformed);
    postAll(nonText);
    var big = bigText();
    var hugeBad = '{"type":"call","callbackID":"huge-1","payload":' +
      '{"bindingName":"main.Probe.Echo","data":"[\\"' + 'y'.repeat(hugeLength);
    postAll([['huge malformed', hugeBad]]);
    // Messages reach the dispatcher in the order posted: once this is answered, all above are in.
    var afterBad = await settled(P.Echo('after the malformed ones'), 120000);
    await report({ phase: 'case3', state: 'posted', thrown: thrown, after: afterBad });

    var bytes = '';
    for (var c = 0; c < 256; c++) bytes += String.fromCharCode(c);
    var texts = [
      ['NUL', 'nul\u0000inside\u0000'],
      ['code points 0-255', bytes],
      ['surrogate pair', 'pair \ud83d\ude00'],
      ['lone high surrogate', 'lone \ud800 high'],
      ['lone low surrogate', 'lone \udc00 low'],
    ];
    var echoed = {};
    for (var i = 0; i < texts.length; i++) {
      var result = await settled(P.Echo(texts[i][1]), 10000);
      if ('resolved' in result) {
        // Code points rather than the text, so the report is exact about what came back.
        var codePoints = Array.from(String(result.resolved), function (ch) {
          return ch.codePointAt(0);
        });
        result = result.resolved === texts[i][1] ? { echoed: true }
          : { echoed: false, code_points: codePoints };
      }
      echoed[texts[i][0]] = result;
    }
    var t0 = performance.now();
    var hugeResult = await settled(P.Echo(big), 180000);
    var hugeMs = Math.round(performance.now() - t0);
    var huge = 'resolved' in hugeResult
      ? { length: hugeResult.resolved.length, equal: hugeResult.resolved === big }
      : hugeResult;
    var last = await settled(P.Echo('still answering'), 60000);
    await report({
      phase: 'case3', state: 'done', echoed: echoed, huge: huge, huge_length: big.length,
      huge_ms: hugeMs, last: last, refused: refused, hand_made: handMade,
    });
  }

  (async function () {
    try {
      await pipelined('window', 5000);
      await pipelined('burst', 0);
      await blocking();
      if (!window.loadSkipMessages) await malformedMessages();
      await report({ phase: 'done' });
    } catch (e) {
      report({ phase: 'error', error: String(e) });
    }
  })();
})();
