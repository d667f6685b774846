#pragma once
// ScriptQueue: every script the renderer evaluates in the page, in order, with at most a few of
// them in the engine at a time and what waits for them bounded in bytes.
//
// The main thread never waits for the page: a script is handed to the engine and the queue goes
// on when the engine reports it finished. Scripts that may share an evaluation (call results and
// events, whose text cannot break another's) and arrive while the engine is busy go together in
// one evaluation; any other script goes alone. The engine runs evaluations in the order it was
// given them, so order holds without waiting.
//
// A page that stops running scripts (an endless loop) leaves the queue full: then Add blocks its
// caller, unless it runs on the main thread, until the page takes scripts again, the page is
// replaced (Drop) or the window has ended (Close). Once the page is known not to respond
// (SetPageStuck), a full queue drops what comes instead, so that the event hub and the calls that
// deliver to the page go on for the backend. Nothing the page does makes the queue hold more than
// its budget plus one script.
//
// Add, Drop and Close: any thread. The evaluate function runs on the main thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quorin::renderer {

class ScriptQueue {
 public:
  // Queues f to run once on the main thread.
  using DispatchFunc = std::function<void(std::function<void()> f)>;
  // Main thread: hands the script to the engine; `done` runs on the main thread once the engine has
  // finished it, or knows it never will.
  using EvaluateFunc =
      std::function<void(const std::string& script, bool stylesheet, std::function<void()> done)>;

  struct Limits {
    // Evaluations handed over and not finished. A burst of answers goes to the engine in several
    // evaluations while the main thread is still starting the calls of the page's later messages,
    // so that the page settles the first while the last are being made.
    int inEngine = 8;
    std::size_t bytes = 32u * 1024 * 1024;  // waiting scripts, before Add blocks
    // What scripts sharing one evaluation may come to, unless the first alone is larger: the
    // engine holds at most inEngine evaluations of about this size.
    std::size_t batchBytes = 1024 * 1024;
  };

  ScriptQueue(DispatchFunc dispatch, EvaluateFunc evaluate, Limits limits);
  ScriptQueue(DispatchFunc dispatch, EvaluateFunc evaluate)
      : ScriptQueue(std::move(dispatch), std::move(evaluate), Limits{}) {}

  // A script that may share its evaluation with the batchable scripts next to it.
  void AddBatchable(std::string script) { add({std::move(script), Kind::Batchable}); }
  // A script that runs alone.
  void Add(std::string script) { add({std::move(script), Kind::Alone}); }
  // A stylesheet, appended to the page in order with the scripts.
  void AddStylesheet(std::string css) { add({std::move(css), Kind::Stylesheet}); }

  // The page these scripts were for is gone: what waits is dropped (the engine finishes or drops
  // what it holds).
  void Drop();
  // The window has ended: what waits is dropped, blocked callers return, later scripts are
  // dropped at once.
  void Close();

  // The page does not respond (true) or does again. While it does not, what finds the queue full
  // is dropped; `onDrop` (any thread, lock released) is told of the first such script each time.
  void SetPageStuck(bool stuck);
  void OnFirstDrop(std::function<void()> onDrop) { on_first_drop_ = std::move(onDrop); }

  // Main thread: records the thread whose Add never blocks. Called once, before other threads add.
  void SetMainThread(std::thread::id id) { main_thread_ = id; }

 private:
  enum class Kind { Batchable, Alone, Stylesheet };
  struct Entry {
    std::string text;
    Kind kind;
  };

  void add(Entry entry);
  // Main thread: hands scripts to the engine while it has room.
  void pump();
  // Main thread: an evaluation has finished, or will never run.
  void finished();
  // Under lock_: the next evaluation, from the front of the queue.
  Entry takeNext();

  const DispatchFunc dispatch_;
  const EvaluateFunc evaluate_;
  const Limits limits_;
  std::thread::id main_thread_;

  std::mutex lock_;  // never held while evaluate_ or dispatch_ runs
  std::condition_variable room_;
  std::deque<Entry> waiting_;
  std::size_t waiting_bytes_ = 0;
  int in_engine_ = 0;
  bool pump_queued_ = false;
  bool pumping_ = false;  // main thread only, but kept under lock_ with the rest
  bool closed_ = false;
  bool page_stuck_ = false;
  bool dropped_since_stuck_ = false;
  std::function<void()> on_first_drop_;  // set before other threads add
};

}  // namespace quorin::renderer
