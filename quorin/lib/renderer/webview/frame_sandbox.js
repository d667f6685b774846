// In the framework's own script world of every frame: each iframe a document gets is sandboxed
// with every permission but one, navigating the top frame without the user's activation in the
// frame. The engine then refuses such a navigation before it asks the window, which cannot tell
// from what the engine reports which frame a navigation is for (and an about:blank in the main
// frame needs no answer that could be refused). A sandboxed frame cannot set document.domain
// either. The attribute takes effect with the frame's next document, so it is set as soon as the
// iframe enters the document, before a remote document can arrive. An iframe that has a sandbox
// of its own is left as its page made it.
(function () {
  'use strict';
  var wanted = ['allow-downloads', 'allow-forms', 'allow-modals', 'allow-orientation-lock',
    'allow-pointer-lock', 'allow-popups', 'allow-popups-to-escape-sandbox', 'allow-presentation',
    'allow-same-origin', 'allow-scripts', 'allow-storage-access-by-user-activation',
    'allow-top-navigation-by-user-activation'];
  var known = document.createElement('iframe').sandbox;
  var value = wanted.filter(function (token) { return known.supports(token); }).join(' ');
  function sandbox(frame) {
    if (!frame.hasAttribute('sandbox')) frame.setAttribute('sandbox', value);
  }
  function visit(node) {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    if (node.localName === 'iframe') sandbox(node);
    var inside = node.getElementsByTagName('iframe');
    for (var i = 0; i < inside.length; i++) sandbox(inside[i]);
  }
  new MutationObserver(function (records) {
    for (var i = 0; i < records.length; i++) {
      var added = records[i].addedNodes;
      for (var j = 0; j < added.length; j++) visit(added[j]);
    }
  }).observe(document, { childList: true, subtree: true });
})();
