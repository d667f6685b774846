#pragma once
// ScriptBatcher: carries the page scripts the framework generates (call results, events) to the
// main thread in batches, and orders them with the rest of the window's posted work.
//
// Each evaluation waits for its completion while the main loop keeps running inside the wait, so
// one evaluation per script makes a burst crawl, and posting the next batch while one waits nests
// evaluations ever deeper in that wait. Instead, the batch that is running stays in charge: scripts
// added meanwhile collect in one batch that it evaluates, as one script, once its own evaluation
// has completed; and so on until nothing is left. Other work (Post) keeps its place: the scripts
// added before it run before it (their batch is posted ahead of it if need be), the scripts added
// after it run after it.
//
// Add and Post: any thread. Scripts run in the order added, each once, on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorin::renderer {

class ScriptBatcher {
 public:
  // Queues f to run on the main thread after everything queued before it.
  using DispatchFunc = std::function<void(std::function<void()> f)>;
  // Main thread: runs the script and returns once it has run.
  using EvaluateFunc = std::function<void(const std::string& script)>;

  ScriptBatcher(DispatchFunc dispatch, EvaluateFunc evaluate);

  // A script that may share its evaluation with others (its text cannot break theirs; see
  // batchScript for how one that throws is kept from stopping the rest).
  void Add(std::string script);
  // Queues f as other window work: after every script added before, before every one added after.
  void Post(std::function<void()> f);

 private:
  struct Batch {
    std::vector<std::string> scripts;
    bool posted = false;  // a queued function of its own will run it; else the running batch does
  };
  // Main thread: runs the batch, then every batch collected while it ran, for as long as it stays
  // in charge.
  void run(const std::shared_ptr<Batch>& batch);
  void evaluate(const std::vector<std::string>& scripts);
  // Under lock_.
  void dispatchBatch(const std::shared_ptr<Batch>& batch);

  const DispatchFunc dispatch_;
  const EvaluateFunc evaluate_;
  // Held while queueing, so that queue order and script order agree; never while evaluating.
  std::mutex lock_;
  // The batch that still takes scripts, if any.
  std::shared_ptr<Batch> open_;
  // A batch is running and will pick up the open batch when its evaluation completes. Other work
  // ends that: what comes after it must wait for it.
  bool running_ = false;
  // Tells a running batch that has been outlived (by other work, or a later running batch nested
  // in its wait) that it is no longer in charge.
  std::uint64_t generation_ = 0;
};

}  // namespace quorin::renderer
