// Calls what binding.cpp binds and reports each result or rejection, in order.
(async function () {
  'use strict';
  const report = window.backend.Report;
  async function show(what, call) {
    try {
      await report.Line(what + ' = ' + JSON.stringify(await call()));
    } catch (e) {
      await report.Line(what + ' rejected: ' + e);
    }
  }
  // sample: calls
  await show('basic()', () => window.backend.basic());
  await show('version()', () => window.backend.version());
  await show('add(2, 3)', () => window.backend.add(2, 3));
  await show('middle(0, 0, 4, 2)', () => window.backend.middle(0, 0, 4, 2));
  await show('Notes.Add("milk")', () => window.backend.Notes.Add('milk'));
  await show('Notes.All()', () => window.backend.Notes.All());
  // end sample
  // sample: failures
  await show('Notes.Add("")', () => window.backend.Notes.Add(''));
  await show('Notes.Remove(7)', () => window.backend.Notes.Remove(7));
  await show('Notes.Add()', () => window.backend.Notes.Add());
  await show('add(2.9, 3)', () => window.backend.add(2.9, 3));
  await show('brighter(300)', () => window.backend.brighter(300));
  await show('ratio(0, 0)', () => window.backend.ratio(0, 0));
  await show('check()', () => window.backend.check());
  // end sample
  await report.Done();
})();
