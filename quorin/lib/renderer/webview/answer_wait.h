#pragma once
// The main loop's short wait, awake, for the answers of tasks a page message has started.
//
// A quick call's answer is posted to the main thread tens of microseconds after its page message
// was handled. A main thread that went to sleep meanwhile has to be woken for it, which on a
// virtual machine takes about as long again. Where AnswerPatience() is set (waiting.h), after a
// page message that started tasks, the main loop, about to sleep, first waits awake for the next
// post, that long at most, once. Any of the loop's own sources becoming ready (the page's next
// message, say) interrupts the wait, which goes on once the loop has seen to it. Both waits are
// off by default: they spin a core for every call, and calls that need no thread of their own
// (binding::Brief) get their answer without them.

#include <chrono>
#include <cstdint>

namespace quorin::renderer::webview {

// Main thread, before the first window: puts the wait in front of the main context's own poll.
// Does nothing with a single CPU, where a thread waiting awake would only hold up the task it
// waits for.
void installAnswerWait();

// Any thread: counts a post to the main thread.
void countPost();
// Any thread: the posts counted so far.
std::uint64_t postsSoFar();
// Main thread: waits awake, right here, until the count differs from postsSeen (true) or
// AnswerPatienceHere() has passed (false). Does not wait where installAnswerWait does not.
bool awaitPostHere(std::uint64_t postsSeen);
// Main thread: the next poll that would sleep first waits until the count differs from
// postsSeen, or AnswerPatience() has passed.
void awaitPostAfter(std::uint64_t postsSeen);

}  // namespace quorin::renderer::webview
