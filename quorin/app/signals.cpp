#include "quorin/app/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace quorin::app {
namespace {

int g_pipe[2] = {-1, -1};
// Signals delivered and not yet handled: one running plus one pending at most.
std::atomic<int> g_outstanding{0};

std::mutex& HandlerLock() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::function<void()>& Handler() {
  static auto* handler = new std::function<void()>;
  return *handler;
}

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

void Listen() {
  for (;;) {
    char byte;
    const auto n = read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::function<void()> handler;
    {
      std::lock_guard lock(HandlerLock());
      handler = Handler();
    }
    if (handler) handler();
    g_outstanding.fetch_sub(1);
  }
}

}  // namespace

void HandleTerminationSignals(std::function<void()> handler) {
  {
    std::lock_guard lock(HandlerLock());
    Handler() = std::move(handler);
  }
  static const bool installed = [] {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return false;
    // The listener never receives the signals itself: the action would write to the pipe it is
    // reading, and a runtime that defers handlers until the read returns would wait forever. It
    // inherits the blocked set from here.
    sigset_t mask, previous;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &mask, &previous);
    std::thread(Listen).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's runtime makes a thread's signal record at the thread's first blocking call,
    // and a signal that arrives while it does so is lost: its handler never runs. The kernel hands
    // process signals to this (main) thread first, whose first blocking call can come much later,
    // when the renderer starts to wait for work. One blocking call now makes the record first.
    usleep(0);
#endif
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // SIGKILL belongs to the same list but cannot be caught.
    return true;
  }();
  (void)installed;
}

}  // namespace quorin::app
