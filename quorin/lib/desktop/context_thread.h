#pragma once
// ContextThread: a thread of its own that runs a GLib main context until the object goes, and
// runs functions there on request. What GIO attaches while such a function runs (signal
// subscriptions, exported objects, replies of asynchronous calls) is handled on that thread.
// The hand-over is a locked queue of our own, so that what a function sees of its caller is
// ordered by a lock the sanitizers see, not by GLib's.

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <glib.h>

namespace quorin::desktop {

class ContextThread {
 public:
  ContextThread();
  // Stops the loop and waits for the thread. Not on the thread itself.
  ~ContextThread();
  ContextThread(const ContextThread&) = delete;
  ContextThread& operator=(const ContextThread&) = delete;

  GMainContext* context() const { return context_; }
  // Any thread. Runs f on the thread and returns once it has run; at once when called there.
  void Run(std::function<void()> f);
  bool Here() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  static gboolean drain(gpointer self);

  GMainContext* context_;
  GMainLoop* loop_;
  std::mutex mu_;
  std::deque<std::function<void()>> queue_;
  std::thread thread_;
};

}  // namespace quorin::desktop
