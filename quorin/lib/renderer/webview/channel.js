// The page's message channel, window.external.invoke, put into the page's own script world before
// its first script runs. It holds no native handler: it hands the text, as an event on the page's
// own document, to the framework's relay, which lives in a script world of its own. Only scripts
// of the document's origin can dispatch events on it, so a frame of another origin cannot post.
(function () {
  'use strict';
  var doc = document;
  var Post = CustomEvent;
  window.external = {
    // A text goes as it is; any other value in a list, so that undefined survives (the relay
    // posts the value itself, which the engine turns into text as it always did).
    invoke: function (text) {
      doc.dispatchEvent(new Post('quorin:post', { detail: typeof text === 'string' ? text : [text] }));
    },
  };
})();
