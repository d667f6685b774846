// The application script of the default-stylesheet test: an application without a stylesheet of
// its own. It reports through the page's message channel what the default stylesheet gave the
// page: the stylesheet text, the faces, the text's font and the logo.
(function () {
  'use strict';
  var styles = document.head.querySelectorAll('style');
  window.external.invoke('styles:' + styles.length);
  window.external.invoke('css:' + (styles.length ? styles[styles.length - 1].textContent : ''));

  var text = document.createElement('p');
  text.textContent = 'Some text';
  var logo = document.createElement('div');
  logo.className = 'quorin-logo';
  logo.style.width = '64px';
  logo.style.height = '64px';
  document.body.appendChild(text);
  document.body.appendChild(logo);

  var weights = [300, 400, 500, 700];
  Promise.all(weights.map(function (w) { return document.fonts.load(w + ' 16px Roboto'); }))
    .then(function () {
      var faces = [];
      document.fonts.forEach(function (f) {
        faces.push([f.family, f.weight, f.style, f.status].join(' '));
      });
      window.external.invoke('faces:' + faces.sort().join(','));
      window.external.invoke('font:' + getComputedStyle(text).fontFamily);
      var style = getComputedStyle(logo);
      var image = new Image();
      image.src = style.backgroundImage.replace(/^url\("?/, '').replace(/"?\)$/, '');
      return image.decode().then(function () {
        window.external.invoke('logo:' + style.backgroundSize + ' ' + image.naturalWidth + 'x' +
          image.naturalHeight);
      });
    })
    .catch(function (e) { window.external.invoke('failed:' + e); });
})();
