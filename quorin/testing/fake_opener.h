#pragma once
// A fake xdg-open, first on the search path while this object lives. It runs the shell commands
// it is given, with RECORD naming a file they may append to; Opened() reads that file back.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace quorin::testing {

class FakeOpener {
 public:
  // The commands of the standard opener fake: records "<number of arguments> <first>" per run.
  static constexpr const char* kArguments = "printf '%s %s\\n' \"$#\" \"$1\" >> \"$RECORD\"";

  explicit FakeOpener(const std::string& commands = kArguments) {
    char pattern[] = "/tmp/quorin-opener-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no folder for the fake opener");
    dir_ = pattern;
    Rewrite(commands);
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  ~FakeOpener() {
    ::setenv("PATH", old_path_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // Replaces the fake's commands.
  void Rewrite(const std::string& commands) {
    const auto script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nRECORD='" << record().string() << "'\n"
                          << commands << "\n";
    ::chmod(script.c_str(), 0755);
  }
  // Takes the fake off the search path: the opener is then missing.
  void Remove() {
    ::setenv("PATH", dir_.string().c_str(), 1);
    std::filesystem::remove(dir_ / "xdg-open");
  }
  // What the fake recorded so far; Forget starts the record afresh.
  std::string Opened() const {
    std::ifstream in(record());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Forget() const { std::filesystem::remove(record()); }

 private:
  std::filesystem::path record() const { return dir_ / "opened.txt"; }

  std::filesystem::path dir_;
  std::string old_path_;
};

}  // namespace quorin::testing
