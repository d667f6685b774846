// The notes page. Everything it shows comes from the backend: the list from the store "notes",
// the status line from the event "notes:added" and from the results of the calls.

const notes = window.backend.Notes;  // declared by the generated declarations file

function element<K extends keyof HTMLElementTagNameMap>(tag: K, text = "", className = ""): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.textContent = text;
  if (className) el.className = className;
  return el;
}

const root = document.getElementById("app")!;
const input = element("input");
input.placeholder = "Write a note";
const add = element("button", "Add", "add");
const attach = element("button", "Attach file…", "attach");
const sort = element("button", "Sort", "sort");
const clear = element("button", "Clear", "clear");
const help = element("button", "Help", "help");
const list = element("ul");
const statusLine = element("p", "No notes yet", "status");
const form = element("form");
form.append(input, add);
root.append(element("h1", "Notes"), form, list, element("div", "", "tools"), statusLine);
root.querySelector(".tools")!.append(attach, sort, clear, help);

function say(text: string) {
  statusLine.textContent = text;
}

// The store: the backend sets it on every change; Clear sets it from this side.
const store = window.quorin.Store.New("notes");  // string[], as main.cpp declares
store.subscribe((items) => {
  list.replaceChildren(...items.map((text, index) => {
    const item = element("li", text);
    const remove = element("button", "×", "remove");
    remove.title = "Remove";
    remove.onclick = () => notes.Remove(index).catch(say);
    item.append(remove);
    return item;
  }));
});

// Events both ways: the backend announces additions, the page asks for sorting.
window.quorin.Events.On("notes:added", (text: string, count: number) => {
  say(`Added “${text}”: ${count} ${count === 1 ? "note" : "notes"}`);
});
sort.onclick = () => window.quorin.Events.Emit("notes:sort");
clear.onclick = () => {
  store.set([]);
  say("Cleared");
};

form.onsubmit = (event) => {
  event.preventDefault();
  notes.Add(input.value).then(() => { input.value = ""; }, say);
};
attach.onclick = () => {
  notes.AttachFile().then((path: string) => { if (!path) say("No file chosen"); }, say);
};
help.onclick = () => notes.OpenHelp().then(() => say("Opened the help page"), say);
