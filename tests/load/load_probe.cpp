// An application for load and fault tests in a real window. Its page (page.js) runs the cases
// by itself, one after the other, and reports what it saw to the bound Probe.Report, which prints
// each report as a "probe <json>" line; the backend's own lines (the blocking call starting and
// returning, backend listeners) are printed the same way. The driver (load_e2e.py) follows them.
//
// QUORIN_LOAD_CALLS, when set, is the number of calls the page pipelines in the first case
// (default 100000); QUORIN_LOAD_SKIP_MESSAGES leaves out the third case, the malformed and
// oversized messages.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quorin/quorin.h"
#include "tests/load/page_script.h"

namespace {

// One whole line per write, so probe lines never interleave with each other or with the log.
void PrintProbe(const std::string& json) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  const std::string line = "probe " + json + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The "VmRSS" or "VmHWM" line of /proc/self/status, in KiB; -1 when absent.
std::int64_t StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) {
      return std::strtoll(line.c_str() + key.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

}  // namespace

struct Probe {
  quorin::runtime::Runtime* rt = nullptr;

  // The page's reports, already JSON.
  void Report(std::string json) { PrintProbe(json); }

  std::string Echo(std::string text) { return text; }

  // {VmRSS, VmHWM} of this process in KiB.
  std::vector<std::int64_t> Memory() { return {StatusKiB("VmRSS"), StatusKiB("VmHWM")}; }

  std::string Fail(std::string why) { throw std::runtime_error("deliberate failure: " + why); }

  int FailWithoutText() { throw 42; }

  // Holds its call task for `ms` milliseconds. The page starts its other traffic once it hears
  // "load:blocking", so that traffic is known to overlap the wait.
  std::string Block(int ms) {
    PrintProbe(R"({"phase":"block","state":"started"})");
    rt->Events.Emit("load:blocking");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    PrintProbe(R"({"phase":"block","state":"returning"})");
    return "unblocked after " + std::to_string(ms) + " ms";
  }

  quorin::Error QuorinInit(quorin::runtime::Runtime* runtime) {
    rt = runtime;
    rt->Events.On("load:ping", [](const quorin::List& data) {
      const bool numbered = data.size() == 1 && data[0].is_number();
      const std::string n =
          numbered ? std::to_string(static_cast<long>(data[0].as_number())) : "null";
      PrintProbe(R"({"phase":"ping","n":)" + n + "}");
    });
    return {};
  }
};
QUORIN_METHODS(Probe, Report, Echo, Memory, Fail, FailWithoutText, Block, QuorinInit)

int main() {
  static Probe probe;
  long calls = 100000;
  if (const char* env = std::getenv("QUORIN_LOAD_CALLS")) calls = std::strtol(env, nullptr, 10);
  const bool skipMessages = std::getenv("QUORIN_LOAD_SKIP_MESSAGES") != nullptr;
  auto app = quorin::app::CreateApp({
      .Width = 640,
      .Height = 480,
      .Title = "Load Probe",
      .JS = "window.loadCalls = " + std::to_string(calls) + ";\n" + "window.loadSkipMessages = " +
            (skipMessages ? "true" : "false") + ";\n" + std::string(load_tests::PageJS()),
  });
  app->Bind(&probe);
  app->Run();
  return 0;
}
