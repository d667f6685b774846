// The page's message channel, window.external.invoke, put into the page's own script world before
// its first script runs. It holds no native handler: it hands the text, as an event on the page's
// own document, to the framework's relay, which lives in a script world of its own. Only scripts
// of the document's origin can dispatch events on it, so a frame of another origin cannot post.
//
// Texts posted in one turn of the page go to the relay together, once the turn's script is done
// (a microtask): crossing to the native side costs about as much per message as the page's own
// work for a small call, so a burst of calls crosses once. Order is kept.
(function () {
  'use strict';
  var doc = document;
  var Post = CustomEvent;
  var later = window.queueMicrotask.bind(window);
  var texts = null;
  function flush() {
    if (texts === null) return;
    var batch = texts;
    texts = null;
    // One text alone goes as it is: a text crosses to the relay's world more cheaply than a list.
    var detail = batch.length === 1 ? batch[0] : { texts: batch };
    doc.dispatchEvent(new Post('quorin:post', { detail: detail }));
  }
  window.external = {
    invoke: function (text) {
      if (typeof text === 'string') {
        if (texts === null) {
          texts = [];
          later(flush);
        }
        texts.push(text);
        return;
      }
      // Any other value alone, in a list, so that undefined survives (the relay posts the value
      // itself, which the engine turns into text as it always did); one that cannot cross
      // worlds must not take the texts before it along.
      flush();
      doc.dispatchEvent(new Post('quorin:post', { detail: [text] }));
    },
  };
})();
