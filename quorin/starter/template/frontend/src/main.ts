// The page. Its module runs before the backend's functions are in place, so it starts once the
// runtime says they are (window.quorin.ready, the window event "quorin:ready"). Its calls, events
// and store are typed from the C++ side: the declarations written at build time
// (quorin_typescript) say what window.backend.Todos takes and returns, and what "todos:changed"
// and the store "filter" carry.

function start() {
  const todos = window.backend.Todos;
  const root = document.getElementById("app")!;
  root.innerHTML = `
    <h1>@TITLE@</h1>
    <form><input type="text" placeholder="Something to do" aria-label="New todo"><button class="add">Add</button></form>
    <ul></ul>
    <div class="filters">
      <label><input type="radio" name="filter" value="all" checked> All</label>
      <label><input type="radio" name="filter" value="open"> Open</label>
      <label><input type="radio" name="filter" value="done"> Done</label>
    </div>
    <p class="status">Nothing to do</p>`;
  const input = root.querySelector<HTMLInputElement>("input[type=text]")!;
  const list = root.querySelector("ul")!;
  const statusLine = root.querySelector(".status")!;

  function say(text: string) {
    statusLine.textContent = text;
  }

  // A rejection carries the backend's error text, or an Error when the call never got an answer.
  function failed(reason: unknown) {
    say(reason instanceof Error ? reason.message : String(reason));
  }

  async function show() {
    const items = await todos.List();
    list.replaceChildren(...items.map((item: backend.Todo) => {
      const row = document.createElement("li");
      row.className = item.done ? "done" : "";
      const text = document.createElement("span");
      text.textContent = item.text;
      row.append(text);
      row.onclick = () => todos.Toggle(item.index).catch(failed);
      return row;
    }));
  }

  // The store: the page's filter, which the backend reads when it lists; a change from either side
  // reaches the backend, which then says "todos:changed".
  const filter = window.quorin.Store.New("filter");
  filter.subscribe((value) => {
    const radio = root.querySelector<HTMLInputElement>(`input[name=filter][value="${value}"]`);
    if (radio) radio.checked = true;
  });
  for (const radio of root.querySelectorAll<HTMLInputElement>("input[name=filter]")) {
    radio.onchange = () => filter.set(radio.value);
  }

  // Every change from the backend.
  window.quorin.Events.On("todos:changed", (total, left) => {
    say(`${total} ${total === 1 ? "item" : "items"}, ${left} left`);
    show().catch(failed);
  });
  // A restarted backend (the dev loop) has lost the old one's items: show what it has.
  window.quorin.Events.On("quorin:backend-restarted", () => {
    say("Nothing to do");
    show().catch(failed);
  });

  root.querySelector("form")!.onsubmit = (event) => {
    event.preventDefault();
    todos.Add(input.value).then(() => { input.value = ""; }, failed);
  };
  show().catch(failed);
}

if (window.quorin?.ready) start();
else window.addEventListener("quorin:ready", start, { once: true });
