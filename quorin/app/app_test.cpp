/*
 * Runs an App against fakes that write to one shared journal, then compares the journal, the
 * captured log lines and the error returned by Run. The process arguments are shared by the whole
 * test binary, so the tests that depend on them set them before calling Run. The signal tests
 * start a separate program instead, because a signal and an exit status belong to a whole process;
 * they judge it by its standard output and status.
 */
#include "quorin/app/app.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "quorin/testing/fake_binding_manager.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/journal.h"
#include "quorin/testing/log_capture.h"
#include "quorin/cmd/cli.h"
#include "quorin/lib/logger/log.h"

// POSIX leaves this declaration to the program; RunAndSignal copies the list for its child.
extern char** environ;

namespace quorin::app {
namespace {

using testing::FakeBindingManager;
using testing::FakeEventManager;
using testing::FakeIPCManager;
using testing::FakeRenderer;
using testing::Journal;
using Entries = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so the journal starts empty, but several Make
// calls inside one test write to the same one. The fakes point into the fixture, so an App must
// not outlive it.
class AppTest : public ::testing::Test {
 protected:
  // Builds an App of fakes whose renderer (and bridge) closes itself as soon as it runs.
  std::unique_ptr<App> Make(std::string_view mode, Error init_error = {}, Error start_error = {}) {
    Components c;
    auto renderer = std::make_unique<FakeRenderer>(&journal_);
    renderer->initialise_error = init_error;
    // Taken before the move below, which empties `renderer`. The callback is stored in the object
    // it points to, so the pointer lives as long as the callback does.
    auto* raw = renderer.get();
    renderer->on_run = [raw] { raw->Close(); };
    c.renderer = std::move(renderer);
    c.ipc = std::make_unique<FakeIPCManager>(&journal_);
    auto bindings = std::make_unique<FakeBindingManager>(&journal_);
    bindings->start_error = start_error;
    c.bindingManager = std::move(bindings);
    c.eventManager = std::make_unique<FakeEventManager>(&journal_);
    // Called after Make may have returned, so the error is captured by value. Its journal entries
    // carry the prefix "bridge" to tell them from the window renderer's.
    c.newBridge = [this, init_error] {
      auto bridge = std::make_unique<FakeRenderer>(&journal_, "bridge");
      bridge->initialise_error = init_error;
      auto* b = bridge.get();
      bridge->on_run = [b] { b->Close(); };
      return bridge;
    };
    return NewApp(nullptr, std::move(c), mode);
  }

  testing::LogCapture logs_;
  Journal journal_;
};

TEST_F(AppTest, ProdStartsAndShutsDownInOrderWithoutLogLines) {
  auto app = Make("prod");
  EXPECT_TRUE(app->Config().DisableInspector);
  EXPECT_FALSE(app->Run());
  // The whole list is compared, so an extra, missing or swapped call fails. Events, ipc and
  // bindings stop in the reverse of their start order.
  EXPECT_EQ(journal_.Entries(),
            (Entries{"renderer.Initialise", "ipc.BindRenderer", "events.Start", "ipc.Start",
                     "bindings.Start with runtime", "renderer.Run", "renderer.Close",
                     "bindings.Shutdown", "ipc.Shutdown", "events.Shutdown"}));
  EXPECT_EQ(app->LogLevel(), "error");
  EXPECT_TRUE(logs_.lines().empty());
}

TEST_F(AppTest, ProdInitialiseFailureLogsOneErrorLineAndStartsNothing) {
  auto app = Make("prod", Error("cannot open a window: no display"));
  EXPECT_EQ(app->Run().message(), "cannot open a window: no display");
  EXPECT_EQ(journal_.Entries(), (Entries{"renderer.Initialise"}));
  const auto lines = logs_.lines();
  ASSERT_EQ(lines.size(), 1u);
  // Only a part of the line is matched, so text before the level or after the message does not
  // matter.
  EXPECT_NE(lines[0].find("level=error msg=\"[App] cannot open a window: no display\""),
            std::string::npos)
      << lines[0];
}

// Events and ipc have started by the time the bindings fail, yet no Shutdown entry is expected:
// Run returns straight away. Adding a cleanup on this path means changing this list.
TEST_F(AppTest, BindingStartFailureLeavesWorkersRunningAndSkipsShutdown) {
  auto app = Make("prod", {}, Error("attempted to bind nil object"));
  EXPECT_EQ(app->Run().message(), "attempted to bind nil object");
  EXPECT_EQ(journal_.Entries(), (Entries{"renderer.Initialise", "ipc.BindRenderer", "events.Start",
                                         "ipc.Start", "bindings.Start with runtime"}));
}

TEST_F(AppTest, DebugBuildKeepsTheInspectorSetting) {
  auto app = Make("debug");
  EXPECT_FALSE(app->Config().DisableInspector);
  EXPECT_EQ(app->LogLevel(), "debug");
}

// A start that fails is logged and returned in every build (the entry then returns non-zero).
TEST_F(AppTest, FailedStartIsLoggedAndReturnedInEveryBuild) {
  // Replaces the test runner's own arguments with a bare program name, since a debug App parses
  // whatever the process holds.
  const char* no_args[] = {"app"};
  cmd::SetProcessArguments(1, no_args);
  struct Case {
    const char* mode;
    Error init_error;
    Error start_error;
  };
  const Case cases[] = {
      {"prod", Error("cannot open a window: no display"), {}},
      {"debug", Error("cannot open a window: no display"), {}},
      {"bridge", Error("cannot open a window: no display"), {}},
      {"prod", {}, Error("attempted to bind nil object")},
      {"debug", {}, Error("attempted to bind nil object")},
  };
  for (const auto& c : cases) {
    // Each row sets exactly one of the two errors, and an Error tests true when it is set. The
    // bridge row works because Make hands init_error to the bridge renderer as well.
    const Error want = c.init_error ? c.init_error : c.start_error;
    SCOPED_TRACE(std::string(c.mode) + ": " + want.message());
    // Rows repeat the same message, so a line left from an earlier row would hide a missing one in
    // this row.
    logs_.Clear();
    auto app = Make(c.mode, c.init_error, c.start_error);
    EXPECT_EQ(app->Run(), want);
    const std::string line = "level=error msg=\"[App] " + want.message() + "\"";
    bool logged = false;
    for (const auto& l : logs_.lines()) logged = logged || l.find(line) != std::string::npos;
    EXPECT_TRUE(logged) << line;
  }
}

TEST_F(AppTest, HelpReturnsNoErrorAndACommandLineErrorExitsWithTwo) {
  // This style runs the test binary afresh for each EXPECT_EXIT, so the child does not inherit a
  // copy of a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* help[] = {"app", "-help"};
  cmd::SetProcessArguments(2, help);
  auto app = Make("debug");
  EXPECT_FALSE(app->Run());
  EXPECT_TRUE(journal_.Entries().empty());  // nothing started

  const std::vector<std::vector<const char*>> bad = {{"app", "-x"}, {"app", "-loglevel"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args[1]);
    cmd::SetProcessArguments(static_cast<int>(args.size()), args.data());
    // Run ends the process on these arguments, so it has to happen in a child. The empty pattern
    // accepts whatever is written to stderr.
    EXPECT_EXIT(Make("debug")->Run(), ::testing::ExitedWithCode(2), "");
  }
}

// Runs the signal test application, sends it `signals` once it runs, and returns its output and
// exit status.
struct Outcome {
  std::string output;
  // The exit code, or 128 plus the signal number if a signal ended the process: death by SIGINT,
  // number 2, gives 130.
  int status = -1;
};
Outcome RunAndSignal(const char* mode, int signals) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe; its stderr is left alone and does not appear in
  // the outcome.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  env_strings.push_back(std::string("QUORIN_TEST_MODE=") + mode);
  std::vector<char*> envp;
  // The pointers are taken only once env_strings is complete, because growing that vector can move
  // the strings and leave earlier pointers dangling.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  char name[] = "app_signal_app";
  char* argv[] = {name, nullptr};
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, QUORIN_SIGNAL_APP, &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the read below would never see end of file after
  // the child exits.
  close(out[1]);

  Outcome outcome;
  char buf[4096];
  bool signalled = false;
  int resent = 0;
  for (;;) {
    // ThreadSanitizer can keep a signal that lands inside its own runtime from ever reaching the
    // handler; one sent later gets through. Without it the first ones always do.
    pollfd readable{out[0], POLLIN, 0};
    // Before the first signal the loop just blocks in read. Afterwards, 2000 ms of silence sends
    // one more SIGINT, at most five in all, and then it blocks again until output or end of file.
    if (signalled && poll(&readable, 1, 2000) == 0 && resent < 5) {
      ++resent;
      kill(pid, SIGINT);
      continue;
    }
    const auto n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    outcome.output.append(buf, static_cast<std::size_t>(n));
    // The search covers all output so far, since one read may end in the middle of the marker. The
    // flag keeps the first batch from being sent twice.
    if (!signalled && outcome.output.find("running\n") != std::string::npos) {
      signalled = true;
      for (int i = 0; i < signals; ++i) kill(pid, SIGINT);
    }
  }
  close(out[0]);
  int status = 0;
  // Reached after the pipe has ended; collects the exit status and leaves no zombie behind.
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

TEST(AppSignalTest, SigintInDebugBuildShutsDownInOrderWithStatusZero) {
  const auto outcome = RunAndSignal("debug", 1);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  const auto caught = outcome.output.find("[App] SIGNAL CAUGHT! Starting Shutdown");
  const auto down = outcome.output.find("[App] Shutting down");
  const auto clean = outcome.output.find("[App] Cleanly Shutdown");
  // These checks come before the comparisons because npos is the largest value: a missing
  // "Shutting down" would otherwise still count as later than `caught`.
  ASSERT_NE(caught, std::string::npos) << outcome.output;
  ASSERT_NE(down, std::string::npos);
  ASSERT_NE(clean, std::string::npos);
  EXPECT_LT(caught, down);
  EXPECT_LT(down, clean);
  // Searched as one string, so the four entries must follow each other with no other line between
  // them.
  EXPECT_NE(outcome.output.find("journal renderer.Close\njournal bindings.Shutdown\n"
                                "journal ipc.Shutdown\njournal events.Shutdown\n"),
            std::string::npos)
      << outcome.output;
}

// OnSignal lets at most two signals be outstanding and drops further ones, so three in quick
// succession must still lead to one normal exit.
TEST(AppSignalTest, RepeatedSignalsInProdBuildStillEndWithStatusZeroAndNoLines) {
  const auto outcome = RunAndSignal("prod", 3);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output.find("level="), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("journal events.Shutdown"), std::string::npos);
}

}  // namespace
}  // namespace quorin::app
