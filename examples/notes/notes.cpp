#include "examples/notes/notes.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::string Title(std::size_t count) { return "Notes (" + std::to_string(count) + ")"; }

bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

quorin::Error Notes::QuorinInit(quorin::runtime::Runtime* rt) {
  rt_ = rt;
  log_ = rt->Log.New("Notes");
  notes_ = rt->Store.New("notes", List{});

  rt->Window.SetTitle(Title(0));
  rt->Window.SetMinSize(480, 360);
  // Whichever side changed the list, the title follows it. Subscribers run on tasks of their own,
  // so each reads the list afresh under one lock: the last to run shows the latest count.
  notes_->Subscribe([this](const List&) {
    std::lock_guard lock(title_mu_);
    rt_->Window.SetTitle(Title(notes_->Get().size()));
  });
  // The page asks for the list in order; the store brings the sorted list back to it.
  rt->Events.On("notes:sort", [this](const quorin::List&) {
    change([](List& notes) { std::sort(notes.begin(), notes.end()); });
  });
  return {};
}

void Notes::QuorinShutdown() {
  if (!notes_) return;  // the start failed before QuorinInit
  log_->Infof("Closing; notes kept: %zu", notes_->Get().size());
}

std::expected<int, quorin::Error> Notes::Add(std::string text) {
  if (Blank(text)) return std::unexpected(quorin::Error("a note needs some text"));
  int count = 0;
  change([&](List& notes) {
    notes.push_back(text);
    count = static_cast<int>(notes.size());
  });
  rt_->Events.Emit("notes:added", text, count);
  return count;
}

quorin::Error Notes::Remove(int index) {
  quorin::Error err;
  change([&](List& notes) {
    if (index < 0 || static_cast<std::size_t>(index) >= notes.size()) {
      err = quorin::Errorf("there is no note %d", index);
      return;
    }
    notes.erase(notes.begin() + index);
  });
  return err;
}

std::string Notes::AttachFile() {
  // Blocks this call's task until the dialog closes; the window stays responsive.
  std::string path = rt_->Dialog.SelectFile("Attach a file", "*.txt, *.md");
  if (!path.empty()) (void)Add(path);
  return path;
}

quorin::Error Notes::OpenHelp() { return rt_->Browser.OpenURL("https://example.com/notes/help"); }

void Notes::change(const std::function<void(List&)>& edit) {
  std::lock_guard lock(mu_);
  List notes = notes_->Get();
  const List before = notes;
  edit(notes);
  if (notes != before) (void)notes_->Set(std::move(notes));
}
