#include "quorin/lib/renderer/webview/answer_wait.h"

#include <glib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "quorin/lib/core/brief_lock.h"
#include "quorin/lib/core/waiting.h"

namespace quorin::renderer::webview {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::microseconds kLookEvery{10};

struct AnswerWait {
  std::atomic<std::uint64_t> posts = 0;
  // Main thread only.
  std::uint64_t postsSeen = 0;
  Clock::time_point until{};
  GPollFunc poll = nullptr;  // the main context's own; null when not installed
};

AnswerWait& answerWait() {
  static auto* wait = new AnswerWait;  // the main context may poll until the process ends
  return *wait;
}

gint pollAfterAwaitingPost(GPollFD* fds, guint count, gint timeout) {
  AnswerWait& wait = answerWait();
  if (timeout != 0 && wait.until != Clock::time_point{}) {
    // Whatever else the loop waits for (the page's next messages, an evaluation's completion)
    // interrupts the wait: it is looked for every kLookEvery, and the wait goes on at the next
    // poll once the loop has seen to it.
    auto look = Clock::now();
    while (wait.posts.load(std::memory_order_relaxed) == wait.postsSeen) {
      const auto now = Clock::now();
      if (now >= wait.until) break;
      if (now >= look) {
        if (const gint ready = wait.poll(fds, count, 0); ready != 0) return ready;
        look = now + kLookEvery;
      }
      for (int i = 0; i < 32; ++i) PauseCPU();
    }
    wait.until = Clock::time_point{};
  }
  // A post made meanwhile has woken the context, so this returns at once.
  return wait.poll(fds, count, timeout);
}

}  // namespace

void installAnswerWait() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (std::thread::hardware_concurrency() < 2) return;
    answerWait().poll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, pollAfterAwaitingPost);
  });
}

void countPost() { answerWait().posts.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t postsSoFar() { return answerWait().posts.load(std::memory_order_relaxed); }

bool awaitPostHere(std::uint64_t postsSeen) {
  AnswerWait& wait = answerWait();
  const auto limit = AnswerPatienceHere();
  if (wait.poll == nullptr || limit.count() <= 0) return false;
  const auto until = Clock::now() + limit;
  while (wait.posts.load(std::memory_order_relaxed) == postsSeen) {
    if (Clock::now() >= until) return false;
    for (int i = 0; i < 32; ++i) PauseCPU();
  }
  return true;
}

void awaitPostAfter(std::uint64_t postsSeen) {
  AnswerWait& wait = answerWait();
  const auto limit = AnswerPatience();
  if (wait.poll == nullptr || limit.count() <= 0) return;
  wait.postsSeen = postsSeen;
  wait.until = Clock::now() + limit;
}

}  // namespace quorin::renderer::webview
