// Writes the TypeScript declarations of what the notes page may call (window.backend.Notes...),
// for the front-end's type check at build time. It binds the same object to a registry that
// writes its declarations file and has no window.

#include <cstdio>
#include <filesystem>
#include <string>

#include "examples/notes/notes.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/lib/logger/log.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <declarations.d.ts>\n", argv[0]);
    return 2;
  }
  quorin::logger::SetLogLevel("error");
  std::filesystem::remove(argv[1]);  // a file left from an earlier build proves nothing
  Notes notes;
  auto registry = quorin::binding::NewManager(argv[1]);
  registry->Bind(quorin::binding::Describe(&notes));
  // Something that is not a runtime record: Start then refuses to run QuorinInit (an error we
  // expect), after it has written the file. No renderer: nothing is announced.
  (void)registry->Start(nullptr, quorin::interfaces::Runtime(std::string("no runtime")));
  if (!std::filesystem::exists(argv[1])) {
    std::fprintf(stderr, "%s: no declarations were written to %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
