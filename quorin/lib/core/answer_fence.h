#pragma once
// AnswerFence: an event that a bound call emits on its own task, before it returns, reaches the
// page before that call's answer.
//
// The call task opens a fence around the call and waits on it before it answers; the event hub
// takes, in Emit, a ticket of the fence open on the emitting thread, and lets go of it once it has
// handed the event to the renderer (or dropped it). The renderer passes events and answers to the
// page in the order it is given them, so the page's listeners run before the call's promise
// settles. Events emitted by other tasks (a listener, a thread the call started) are not waited
// for. Only calls that emit wait, and only for the hub to reach their events.
//
// Any thread; a fence belongs to the thread that opened it, and fences do not nest (an inner one
// replaces the outer one until it closes).

#include <memory>

#include "quorin/lib/core/wait_group.h"

namespace quorin {

class AnswerFence {
 public:
  AnswerFence();
  ~AnswerFence();
  AnswerFence(const AnswerFence&) = delete;
  AnswerFence& operator=(const AnswerFence&) = delete;

  // Returns once every ticket taken while this fence was open has been let go of.
  void Wait();
  // The tickets taken so far, to wait for elsewhere; null while none was taken.
  std::shared_ptr<WaitGroup> Tickets() const { return tickets_; }

  // A ticket of the fence open on this thread, or null when none is; the fence waits until it
  // is destroyed.
  static std::shared_ptr<void> Ticket();

 private:
  // Made by the first ticket: a call that emits nothing allocates nothing.
  std::shared_ptr<WaitGroup> tickets_;
  AnswerFence* outer_ = nullptr;
};

}  // namespace quorin
