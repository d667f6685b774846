/*
 * Runs a GLib main loop on its own thread for callers elsewhere. Run queues a wrapper, has the
 * context call drain there, then blocks on a promise the wrapper fulfils.
 */
#include "quorin/lib/desktop/context_thread.h"

#include <future>
#include <utility>

namespace quorin::desktop {

ContextThread::ContextThread()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  std::promise<void> started;
  thread_ = std::thread([this, &started] {
    g_main_context_push_thread_default(context_);
    started.set_value();
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  started.get_future().wait();
}

ContextThread::~ContextThread() {
  // Quitting from inside the loop cannot come before g_main_loop_run, where it would be lost.
  Run([this] { g_main_loop_quit(loop_); });
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

gboolean ContextThread::drain(gpointer data) {
  auto* self = static_cast<ContextThread*>(data);
  for (;;) {
    std::function<void()> f;
    {
      std::lock_guard lock(self->mu_);
      if (self->queue_.empty()) break;
      f = std::move(self->queue_.front());
      self->queue_.pop_front();
    }
    f();
  }
  return G_SOURCE_REMOVE;
}

void ContextThread::Run(std::function<void()> f) {
  // Queueing from this thread would deadlock, since it would wait for itself.
  if (Here()) {
    f();
    return;
  }
  std::promise<void> done;
  {
    std::lock_guard lock(mu_);
    // Capturing the locals by reference works because Run stays blocked until the wrapper has
    // called f.
    queue_.push_back([&] {
      f();
      done.set_value();
    });
  }
  g_main_context_invoke(context_, drain, this);
  done.get_future().wait();
}

}  // namespace quorin::desktop
