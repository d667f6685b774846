#pragma once
// Closes a real dialog in a test: presses Escape in the visible window titled `title` (found with
// xdotool) until `done`, for at most 8 s.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace quorin::testing {

inline std::thread EscapeDialog(const std::string& title, std::atomic<bool>& done) {
  return std::thread([title, &done] {
    using namespace std::chrono_literals;
    auto deadline = std::chrono::steady_clock::now() + 8s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      std::string search = "timeout 2 xdotool search --sync --onlyvisible --name '" + title + "'";
      std::string id;
      if (FILE* p = popen(search.c_str(), "r")) {
        char line[64];
        if (fgets(line, sizeof line, p)) id = line;
        pclose(p);
      }
      while (!id.empty() && id.back() == '\n') id.pop_back();
      if (id.empty()) continue;
      std::string key = "xdotool windowfocus --sync " + id + " key Escape >/dev/null 2>&1";
      if (std::system(key.c_str()) != 0) continue;
      for (int i = 0; i < 20 && !done; ++i) std::this_thread::sleep_for(50ms);  // then retry
    }
  });
}

}  // namespace quorin::testing
