// Reports what the user sees (heading, active link, where things are) to the backend whenever the
// page changes, so an end-to-end test can follow the page while it clicks like a person would.
(function () {
  'use strict';
  var last = '';
  function box(el) {
    var r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height };
  }
  function report() {
    var heading = document.querySelector('h1');
    var active = document.querySelector('#nav a.router-link-exact-active');
    var logo = document.querySelector('img');
    var state = {
      heading: heading ? heading.textContent : null,
      active: active ? active.textContent : null,
      activeColour: active ? getComputedStyle(active).color : null,
      logo: logo ? box(logo) : null,
      links: Array.prototype.map.call(document.querySelectorAll('#nav a'), function (a) {
        return { text: a.textContent, colour: getComputedStyle(a).color, at: box(a) };
      }),
      scale: window.devicePixelRatio
    };
    var text = JSON.stringify(state);
    if (text === last) return;
    last = text;
    window.backend.Probe.Report(text);
  }
  new MutationObserver(report).observe(document.documentElement,
    { subtree: true, childList: true, characterData: true, attributes: true });
  setInterval(report, 250);
  report();
})();
