#pragma once
// Notes: the backend of the notes example. The page calls its methods as
// window.backend.Notes.Add(text) and so on; the list itself is a synchronised store named
// "notes", so the page redraws whenever either side changes it.

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quorin/quorin.h"

class Notes {
 public:
  // Adds a note and returns how many there are; blank text is refused. Tells the page with the
  // event "notes:added" (text, count).
  std::expected<int, quorin::Error> Add(std::string text);
  // Removes the note at `index`.
  quorin::Error Remove(int index);
  // Asks for a file and adds its path as a note. Returns the path, empty when cancelled.
  std::string AttachFile();
  // Opens the help page in the desktop's browser.
  quorin::Error OpenHelp();

  // Run by the framework before the page can call, and after the window has closed.
  quorin::Error QuorinInit(quorin::runtime::Runtime* rt);
  void QuorinShutdown();

 private:
  using List = std::vector<std::string>;
  // Read, change, write back: one change at a time, since calls run concurrently.
  void change(const std::function<void(List&)>& edit);

  quorin::runtime::Runtime* rt_ = nullptr;
  std::shared_ptr<quorin::logger::CustomLogger> log_;
  std::shared_ptr<quorin::runtime::Store<List>> notes_;
  std::mutex mu_;
  std::mutex title_mu_;
};
QUORIN_METHODS(Notes, Add, Remove, AttachFile, OpenHelp, QuorinInit, QuorinShutdown)
// For the page's typed declarations (C++ signatures carry no parameter names).
// sample: parameter-names
QUORIN_PARAMETER_NAMES(Notes, "Add(text)", "Remove(index)")
// end sample
