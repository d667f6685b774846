#include "quorin/app/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace quorin::app {
namespace {

int g_pipe[2] = {-1, -1};
// Signals delivered and not yet handled: one running plus one pending at most.
std::atomic<int> g_outstanding{0};

void OnSignal(int) {
  const int saved_errno = errno;
  if (g_outstanding.fetch_add(1) < 2) {
    const char byte = 1;
    [[maybe_unused]] auto n = write(g_pipe[1], &byte, 1);
  } else {
    g_outstanding.fetch_sub(1);
  }
  errno = saved_errno;
}

}  // namespace

void HandleTerminationSignals(std::function<void()> handler) {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
  std::thread([handler = std::move(handler)] {
    for (;;) {
      char byte;
      const auto n = read(g_pipe[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      handler();
      g_outstanding.fetch_sub(1);
    }
  }).detach();

  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // SIGKILL is in the list of signals the application asks for, but cannot be caught.
}

}  // namespace quorin::app
