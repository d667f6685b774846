// The application script of the renderer's batch test: it runs after the stylesheet and after the
// events handed over before either was posted.
(function () {
  'use strict';
  var seen = window.batchSeen;
  window.external.invoke('js:seen1and2=' + (seen.indexOf(1) >= 0 && seen.indexOf(2) >= 0) +
    ':css=' + window.batchStyled());
})();
