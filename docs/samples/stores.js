// The page side of stores.cpp: add an item by event, add another through the store, and wait
// for the backend's count. It runs once window.backend is filled, as every application script.
(function () {
  'use strict';
  const report = window.backend.Report;
  // sample: page
  const list = window.quorin.Store.New('list');
  list.subscribe(async (items) => {               // every change, from either side
    if (items.length !== 1) return;
    await report.Line('page store: ' + JSON.stringify(items));
    list.set(items.concat(['eggs']));             // sent to the backend
  });
  window.quorin.Events.On('list:count', async (count) => {      // data values as arguments
    await report.Line('list:count ' + count);
    await report.Done();
  });
  window.quorin.Events.Emit('list:add', 'milk');
  // end sample
})();
