// The page's message channel, window.external.invoke, put into the page's own script world before
// its first script runs. It holds no native handler: it hands the text, as an event on the page's
// own document, to the framework's relay, which lives in a script world of its own. Only scripts
// of the document's origin can dispatch events on it, so a frame of another origin cannot post.
//
// The first text of a turn of the page goes at once; those posted after it in the same turn go to
// the relay together once the turn's script is done (a microtask), as one text with NUL between
// them: crossing to the native side costs about as much per message as the page's own work for a
// small call, and one text crosses far more cheaply than a list of them. A text holding a NUL
// goes alone (the runtime's own never do: JSON escapes it), and so does one with a lone
// surrogate, which ends the engine's UTF-8 form of the whole text it is in. A long text goes alone
// too: crossing costs it nothing extra, and joined, it would be copied once more on each side
// and kept until the last text of its batch had been handled. Order is kept.
(function () {
  'use strict';
  var doc = document;
  var Post = CustomEvent;
  var later = window.queueMicrotask.bind(window);
  var wellFormed = String.prototype.isWellFormed;
  var longText = 65536;
  // What the texts of one crossing may come to together: the joined text is one more copy of
  // them on each side, kept until the last of them has been handled.
  var batchLength = 1048576;
  function joinable(text) {
    return text.length <= longText && wellFormed !== undefined && text.indexOf('\0') < 0 &&
      wellFormed.call(text);
  }
  // null: nothing posted in this turn yet; otherwise the texts waiting for the turn's end.
  var texts = null;
  var waitingLength = 0;
  function send(detail) {
    doc.dispatchEvent(new Post('quorin:post', { detail: detail }));
  }
  function sendWaiting() {
    if (texts.length === 1) send(texts[0]);
    else if (texts.length > 1) send({ joined: texts.join('\0') });
    texts = [];
    waitingLength = 0;
  }
  function flush() {
    sendWaiting();
    texts = null;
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
        } else if (joinable(text)) {
          if (waitingLength + text.length > batchLength) sendWaiting();
          texts.push(text);
          waitingLength += text.length;
        } else {
          sendWaiting();
          send(text);
        }
        return;
      }
      // Any other value alone, in a list, so that undefined survives (the relay posts the value
      // itself, which the engine turns into text as it always did); one that cannot cross
      // worlds must not take the texts before it along.
      if (texts !== null) sendWaiting();
      send([text]);
    },
  };
})();
