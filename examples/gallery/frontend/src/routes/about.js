// The About view: a chunk of its own, fetched the first time the view is shown.
export default function about() {
  return '<h1>About</h1><p id="about">A page made of files, served from inside the program.</p>';
}
