#include "quorin/lib/renderer/script_batcher.h"

#include <utility>

#include "quorin/lib/renderer/page_scripts.h"

namespace quorin::renderer {

ScriptBatcher::ScriptBatcher(DispatchFunc dispatch, EvaluateFunc evaluate)
    : dispatch_(std::move(dispatch)), evaluate_(std::move(evaluate)) {}

void ScriptBatcher::Add(std::string script) {
  std::lock_guard lock(lock_);
  if (open_) {
    open_->scripts.push_back(std::move(script));
    return;
  }
  open_ = std::make_shared<Batch>();
  open_->scripts.push_back(std::move(script));
  // A running batch collects it when its evaluation completes; otherwise it needs a function.
  if (!running_) dispatchBatch(open_);
}

void ScriptBatcher::Post(std::function<void()> f) {
  std::lock_guard lock(lock_);
  // Left to the running batch, these scripts could run only after f, which may well run inside
  // that batch's wait.
  if (open_ && !open_->posted) dispatchBatch(open_);
  open_.reset();
  running_ = false;
  dispatch_(std::move(f));
}

void ScriptBatcher::dispatchBatch(const std::shared_ptr<Batch>& batch) {
  batch->posted = true;
  dispatch_([this, batch] { run(batch); });
}

void ScriptBatcher::run(const std::shared_ptr<Batch>& batch) {
  std::vector<std::string> scripts;
  std::uint64_t generation = 0;
  bool inCharge = false;
  {
    std::lock_guard lock(lock_);
    // Still open means nothing was posted after its scripts: it may collect those that follow.
    inCharge = open_ == batch;
    if (inCharge) {
      open_.reset();
      running_ = true;
      generation = ++generation_;
    }
    scripts = std::move(batch->scripts);
  }
  for (;;) {
    evaluate(scripts);
    if (!inCharge) return;
    std::lock_guard lock(lock_);
    if (!running_ || generation != generation_) return;
    if (!open_) {
      running_ = false;
      return;
    }
    scripts = std::move(open_->scripts);
    open_.reset();
  }
}

void ScriptBatcher::evaluate(const std::vector<std::string>& scripts) {
  if (scripts.empty()) return;
  // One script alone needs no guard: nothing else shares its evaluation.
  if (scripts.size() == 1) {
    evaluate_(scripts.front());
  } else {
    evaluate_(batchScript(scripts));
  }
}

}  // namespace quorin::renderer
