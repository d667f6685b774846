// The page's message channel, window.external.invoke, put into the page's own script world before
// its first script runs. It holds no native handler: it hands the text, as an event on the page's
// own document, to the framework's relay, which lives in a script world of its own. Only scripts
// of the document's origin can dispatch events on it, so a frame of another origin cannot post.
//
// The first text of a turn of the page goes at once; those posted after it in the same turn go to
// the relay together once the turn's script is done (a microtask): crossing to the native side
// costs about as much per message as the page's own work for a small call, so a burst of calls
// crosses twice, not once per call. Order is kept.
(function () {
  'use strict';
  var doc = document;
  var Post = CustomEvent;
  var later = window.queueMicrotask.bind(window);
  // null: nothing posted in this turn yet; otherwise the texts waiting for the turn's end.
  var texts = null;
  function send(detail) {
    doc.dispatchEvent(new Post('quorin:post', { detail: detail }));
  }
  function flush() {
    var batch = texts;
    texts = null;
    // One text alone goes as it is: a text crosses to the relay's world more cheaply than a list.
    if (batch.length === 1) send(batch[0]);
    else if (batch.length > 1) send({ texts: batch });
  }
  window.external = {
    invoke: function (text) {
      if (typeof text === 'string') {
        if (texts === null) {
          // The first text of a turn goes at once, so that a lone call waits for nothing; the
          // turn's later ones go together at its end.
          texts = [];
          later(flush);
          send(text);
        } else {
          texts.push(text);
        }
        return;
      }
      // Any other value alone, in a list, so that undefined survives (the relay posts the value
      // itself, which the engine turns into text as it always did); one that cannot cross
      // worlds must not take the texts before it along.
      if (texts !== null && texts.length > 0) {
        var before = texts;
        texts = [];
        send(before.length === 1 ? before[0] : { texts: before });
      }
      send([text]);
    },
  };
})();
