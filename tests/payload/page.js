// The page side of the payload probe: every check runs here, in the engine the framework hosts,
// and one report says what each gave. The driver (payload_e2e.py) holds the expected outcomes.
(async function () {
  'use strict';
  var report = {};
  try {
    // Texts of every size class, made of characters that are multi-byte in UTF-8 and characters
    // that JSON escapes.
    var unit = 'h\u00e9 \u2713 \ud83d\ude00 "q" \\ <&> \n\t\u0001\u2028 plain text ';
    var sizes = [0, 1, 64 * 1024, 4 * 1024 * 1024];
    report.sizes = [];
    for (var i = 0; i < sizes.length; i++) {
      var text = unit.repeat(Math.ceil(sizes[i] / unit.length)).slice(0, sizes[i]);
      var echoed = await window.backend.echo(text);
      report.sizes.push({ size: sizes[i], intact: echoed === text });
    }

    // A string cut inside a surrogate pair, as a call argument and as event data.
    var cut = 'ab\ud83d\ude00'.slice(0, 3);
    report.cutArgument = await window.backend.echo(cut);
    report.cutEvent = await new Promise(function (resolve) {
      window.quorin.Events.OnMultiple('payload:cut:back', resolve, 1);
      window.quorin.Events.Emit('payload:cut', cut);
    });

    // Result texts other than plain lower-case hex decode as they always have.
    function outcome(text) {
      try {
        window.quorin._.Callback(text);
        return 'settled';
      } catch (e) {
        return e.name + ': ' + e.message;
      }
    }
    function hexOf(s) {
      return Array.from(new TextEncoder().encode(s), function (b) {
        return (b < 16 ? '0' : '') + b.toString(16);
      }).join('');
    }
    var record = hexOf('{"callbackid":"probe-1"}');
    report.decoding = {
      lowerHex: outcome(record),
      spaced: outcome(record.replace(/(.{8})/g, '$1 \n\t')),
      upperCase: outcome(hexOf('[1]').toUpperCase()),
      oddDigit: outcome(hexOf('[1]') + '7'),
      badUTF8: outcome('ff'),
      notJSON: outcome(hexOf('not json')),
    };
  } catch (e) {
    report.error = String(e);
  }
  window.backend.Probe.Report(JSON.stringify(report));
})();
