/*
 * Replaces the two outward sides of a manager in tests: the renderer it announces to and the
 * output its log lines go to. FakeRenderer and LogCapture store what they receive under a mutex
 * and hand out copies, so a test can read while another thread writes.
 */
#pragma once
// Test helpers: a renderer that records announced bindings, and a capture of log lines.

#include <mutex>
#include <string>
#include <vector>

#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/log.h"

namespace quorin::binding::testing {

// Apart from NewBinding, the overrides do nothing and report success or an empty text, so no
// renderer step makes a start fail.
class FakeRenderer final : public interfaces::Renderer {
 public:
  std::vector<std::string> bindings() const {
    std::lock_guard lock(mu_);
    return bindings_;
  }

  void Close() override {}
  void Fullscreen() override {}
  Error Initialise(interfaces::AppConfig*, interfaces::IPCManager*,
                   interfaces::EventManager*) override {
    return {};
  }
  Error NewBinding(const std::string& name) override {
    std::lock_guard lock(mu_);
    // Appends without removing duplicates, so a name bound twice shows up twice, in order of
    // arrival.
    bindings_.push_back(name);
    return {};
  }
  Error NotifyEvent(const messages::EventData*) override { return {}; }
  Error Run() override { return {}; }
  std::string SelectDirectory() override { return {}; }
  std::string SelectFile(const std::string&, const std::string&) override { return {}; }
  std::string SelectSaveFile(const std::string&, const std::string&) override { return {}; }
  Error SetColour(const std::string&) override { return {}; }
  void SetMaxSize(int, int) override {}
  void SetMinSize(int, int) override {}
  void SetTitle(const std::string&) override {}
  void UnFullscreen() override {}

 private:
  mutable std::mutex mu_;
  std::vector<std::string> bindings_;
};

// Collects every log line written while it lives.
class LogCapture {
 public:
  LogCapture() {
    // Lets debug lines through as well. The level is not put back when the capture ends.
    logger::SetLogLevel("debug");
    logger::Output output;
    // The callback holds this, so the destructor has to replace the output before the members go
    // away.
    output.write = [this](std::string_view line) {
      std::lock_guard lock(mu_);
      // Stores a copy, because a string_view does not own its text.
      lines_.emplace_back(line);
    };
    output.is_terminal = [] { return false; };
    logger::SetOutputForTesting(std::move(output));
  }
  // Sets an empty Output and does not bring back an earlier capture, so of two nested captures the
  // outer one stays cut off.
  ~LogCapture() { logger::SetOutputForTesting({}); }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }

  // True when some line contains `text`.
  bool Contains(const std::string& text) const {
    // Matches within a single line; a text that spans two lines is not found.
    std::lock_guard lock(mu_);
    for (const auto& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

}  // namespace quorin::binding::testing
