#pragma once
// The main loop's short wait, awake, for the answers of tasks a page message has started.
//
// A quick call's answer is posted to the main thread tens of microseconds after its page message
// was handled. A main thread that went to sleep meanwhile has to be woken for it, which on a
// virtual machine takes about as long again. So after a page message that started tasks, the main
// loop, about to sleep, first waits awake for the next post, kAnswerPatience at most, once. Any
// of the loop's own sources becoming ready (the page's next message, say) interrupts the wait,
// which goes on once the loop has seen to it.

#include <chrono>
#include <cstdint>

namespace quorin::renderer::webview {

inline constexpr std::chrono::microseconds kAnswerPatience{100};
// How long the handler of a page message waits awake for an answer before it returns: the
// answer of a call that takes no time at all comes within it, a slower one waits in the loop.
inline constexpr std::chrono::microseconds kAnswerPatienceHere{30};

// Main thread, before the first window: puts the wait in front of the main context's own poll.
// Does nothing with a single CPU, where a thread waiting awake would only hold up the task it
// waits for.
void installAnswerWait();

// Any thread: counts a post to the main thread.
void countPost();
// Any thread: the posts counted so far.
std::uint64_t postsSoFar();
// Main thread: waits awake, right here, until the count differs from postsSeen (true) or `limit`
// has passed (false). Does not wait where installAnswerWait does not.
bool awaitPostHere(std::uint64_t postsSeen, std::chrono::microseconds limit);
// Main thread: the next poll that would sleep first waits until the count differs from
// postsSeen, or kAnswerPatience has passed.
void awaitPostAfter(std::uint64_t postsSeen);

}  // namespace quorin::renderer::webview
