#include "quorin/lib/core/answer_fence.h"

namespace quorin {
namespace {

thread_local AnswerFence* open_fence = nullptr;

}  // namespace

AnswerFence::AnswerFence() : outer_(open_fence) { open_fence = this; }

AnswerFence::~AnswerFence() { open_fence = outer_; }

void AnswerFence::Wait() {
  if (tickets_) tickets_->Wait();
}

std::shared_ptr<void> AnswerFence::Ticket() {
  if (open_fence == nullptr) return nullptr;
  if (!open_fence->tickets_) open_fence->tickets_ = std::make_shared<WaitGroup>();
  std::shared_ptr<WaitGroup> tickets = open_fence->tickets_;
  tickets->Add(1);
  // The ticket holds the group itself, so a late ticket never reaches a fence that is gone.
  WaitGroup* group = tickets.get();
  return std::shared_ptr<void>(group, [tickets = std::move(tickets)](void*) { tickets->Done(); });
}

}  // namespace quorin
