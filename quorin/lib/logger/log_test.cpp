#include "quorin/lib/logger/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quorin/lib/logger/custom.h"

namespace quorin::logger {
namespace {

using namespace std::chrono_literals;

// Thrown by the exit hook in place of ending the process, so a test can see that the call got that
// far.
struct ExitCalled {
  int status;
};

// Captures lines with a fixed clock; the exit function throws so that a fatal call unwinds.
class LoggerTest : public ::testing::Test {
 protected:
  // Can be called again within a test: installing an output clears the remembered terminal answer,
  // so the new form applies from the next line.
  void Use(bool terminal) {
    Output out;
    out.write = [this](std::string_view line) {
      // The logger's own lock covers this hook but not a test reading lines_, so Lines takes mu_
      // as well.
      std::lock_guard guard(mu_);
      lines_.emplace_back(line);
    };
    out.write_error = [this](std::string_view line) {
      std::lock_guard guard(mu_);
      errors_.emplace_back(line);
    };
    out.is_terminal = [this, terminal] {
      ++terminal_checks_;
      return terminal;
    };
    // 2021-08-05T10:11:12Z
    out.now = [] { return std::chrono::system_clock::from_time_t(1628158272); };
    out.elapsed = [this] { return elapsed_; };
    // Must throw: if it returned, the logger would go on to end the test process.
    out.exit = [this](int status) {
      exits_.push_back(status);
      throw ExitCalled{status};
    };
    SetOutputForTesting(std::move(out));
  }
  void SetUp() override {
    // The stamp is in local time, so the expected "Z" endings depend on this zone.
    SetTimeZone("UTC0");
    SetLogLevel("debug");
    Use(false);
  }
  void TearDown() override {
    // The hooks hold this, so they have to go before the fixture is destroyed.
    SetOutputForTesting({});
    SetLogLevel("debug");
  }
  static void SetTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    // localtime_r need not notice a changed TZ by itself; tzset makes it take effect.
    tzset();
  }
  std::vector<std::string> Lines() {
    std::lock_guard guard(mu_);
    return lines_;
  }

  std::mutex mu_;
  std::vector<std::string> lines_;
  std::vector<std::string> errors_;
  std::vector<int> exits_;
  std::atomic<int> terminal_checks_{0};
  // Appears as [0003] in coloured lines, unless a test changes it.
  std::chrono::steady_clock::duration elapsed_ = 3s;
};

// One table row: what is written, and the whole line it must give, line feed included. The name
// only labels failures.
struct LineCase {
  const char* name;
  Level level;
  std::string message;
  Fields fields;
  std::string expected;
};

TEST_F(LoggerTest, PlainForm) {
  const std::vector<LineCase> cases = {
      {"prefixed message is quoted",
       Level::Info,
       "[IPC] Starting",
       {},
       "time=\"2021-08-05T10:11:12Z\" level=info msg=\"[IPC] Starting\"\n"},
      {"bare message is not quoted",
       Level::Error,
       "oops",
       {},
       "time=\"2021-08-05T10:11:12Z\" level=error msg=oops\n"},
      {"empty message is left out",
       Level::Warning,
       "",
       {{"k", "v"}},
       "time=\"2021-08-05T10:11:12Z\" level=warning k=v\n"},
      {"fields in key order, clashing keys renamed",
       Level::Debug,
       "m",
       {{"zeta", 1}, {"level", "x"}, {"alpha", 2.5}, {"msg", "y"}, {"time", "z"}},
       "time=\"2021-08-05T10:11:12Z\" level=debug msg=m alpha=2.5 fields.level=x fields.msg=y "
       "fields.time=z zeta=1\n"},
      {"value kinds",
       Level::Info,
       "v",
       {{"nil", Value()},
        {"err", Value(Error("bad thing"))},
        {"list", List{1, "a"}},
        {"map", Map{{"b", 2}, {"a", true}}},
        {"empty", ""},
        {"bare", "a-b.c/d@e^f_g+h9Z"}},
       "time=\"2021-08-05T10:11:12Z\" level=info msg=v bare=a-b.c/d@e^f_g+h9Z empty= "
       "err=\"bad thing\" list=\"[1 a]\" map=\"map[a:true b:2]\" nil=\"<nil>\"\n"},
      {"escapes",
       Level::Info,
       "a\"b\\c\nd\te\x01\x7f"
       "\xc3\xa9"
       "\xc2\xad"
       "\xff",
       {},
       "time=\"2021-08-05T10:11:12Z\" level=info msg=\"a\\\"b\\\\c\\nd\\te\\x01\\x7f\xc3\xa9\\u00ad\\xff\"\n"},
      {"trailing line feed kept and escaped",
       Level::Info,
       "end\n",
       {},
       "time=\"2021-08-05T10:11:12Z\" level=info msg=\"end\\n\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines_.clear();
    Write(c.level, c.message, c.fields);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], c.expected);
  }
}

TEST_F(LoggerTest, ColouredForm) {
  Use(true);
  const std::vector<LineCase> cases = {
      {"info padded to 44",
       Level::Info,
       "[App] Starting",
       {},
       "\x1b[36mINFO\x1b[0m[0003] [App] Starting                               \n"},
      {"colours per level",
       Level::Error,
       "e",
       {},
       "\x1b[31mERRO\x1b[0m[0003] e                                            \n"},
      {"warning",
       Level::Warning,
       "w",
       {},
       "\x1b[33mWARN\x1b[0m[0003] w                                            \n"},
      {"debug",
       Level::Debug,
       "d",
       {},
       "\x1b[37mDEBU\x1b[0m[0003] d                                            \n"},
      {"long message printed whole",
       Level::Info,
       "0123456789012345678901234567890123456789012345678",
       {},
       "\x1b[36mINFO\x1b[0m[0003] 0123456789012345678901234567890123456789012345678 \n"},
      {"one trailing line feed removed, message not quoted",
       Level::Info,
       "a \"b\"\n\n",
       {},
       "\x1b[36mINFO\x1b[0m[0003] a \"b\"\n                                       \n"},
      {"padding counts characters",
       Level::Info,
       "caf\xc3\xa9",
       {},
       "\x1b[36mINFO\x1b[0m[0003] caf\xc3\xa9                                         \n"},
      {"fields coloured, sorted, values quoted",
       Level::Info,
       "m",
       {{"b", "two words"}, {"a", 1}, {"level", "x"}, {"e", ""}},
       "\x1b[36mINFO\x1b[0m[0003] m                                            "
       " \x1b[36ma\x1b[0m=1 \x1b[36mb\x1b[0m=\"two words\" \x1b[36me\x1b[0m= "
       "\x1b[36mfields.level\x1b[0m=x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines_.clear();
    Write(c.level, c.message, c.fields);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], c.expected);
  }
}

TEST_F(LoggerTest, ElapsedSecondsStamp) {
  Use(true);
  // The extra 999 ms must be cut off, not rounded up to 12346.
  elapsed_ = 12345s + 999ms;
  Write(Level::Info, "x");
  elapsed_ = 0s;
  Write(Level::Info, "x");
  // The prefix is 20 bytes: 5 for the colour code, 4 for the tag, 4 for the reset and 7 for
  // [12345]. With [0000] it is 19.
  EXPECT_EQ(Lines()[0].substr(0, 20), "\x1b[36mINFO\x1b[0m[12345]");
  EXPECT_EQ(Lines()[1].substr(0, 19), "\x1b[36mINFO\x1b[0m[0000]");
}

TEST_F(LoggerTest, TerminalCheckedOnceForAllLines) {
  Write(Level::Info, "a");
  Write(Level::Info, "b");
  Write(Level::Error, "c");
  // SetUp installs fresh hooks but writes nothing, so the single check comes from the first line
  // and the other two reuse its answer.
  EXPECT_EQ(terminal_checks_.load(), 1);
}

TEST_F(LoggerTest, LocalTimeOffsets) {
  // POSIX zone strings count hours west of Greenwich as positive, so "ABC-2" lies east and prints
  // +02:00. "XYZ+5:30" moves 10:11:12 back to 04:41:12 and also covers an offset with minutes.
  const struct {
    const char* tz;
    std::string expected;
  } cases[] = {
      {"UTC0", "2021-08-05T10:11:12Z"},
      {"ABC-2", "2021-08-05T12:11:12+02:00"},
      {"XYZ+5:30", "2021-08-05T04:41:12-05:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    SetTimeZone(c.tz);
    lines_.clear();
    Write(Level::Info, "t");
    EXPECT_EQ(Lines()[0], "time=\"" + c.expected + "\" level=info msg=t\n");
  }
  // The zone belongs to the process and would otherwise leak into later tests.
  SetTimeZone("UTC0");
}

TEST_F(LoggerTest, SetLogLevel) {
  // "warning" and "trace" are printed level names but not accepted settings, so they fall back to
  // debug and warn.
  const struct {
    const char* text;
    Level expected;
    bool warns;
  } cases[] = {
      {"WARN", Level::Warning, false}, {"Info", Level::Info, false},
      {"error", Level::Error, false},  {"fatal", Level::Fatal, false},
      {"panic", Level::Panic, false},  {"DEBUG", Level::Debug, false},
      {"warning", Level::Debug, true}, {"Trace", Level::Debug, true},
      {"", Level::Debug, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting at error shows two things: the level really changes, and the fallback warning gets
    // out although error would have filtered it.
    SetLogLevel("error");
    lines_.clear();
    SetLogLevel(c.text);
    EXPECT_EQ(CurrentLevel(), c.expected);
    if (c.warns) {
      ASSERT_EQ(Lines().size(), 1u);
      EXPECT_EQ(Lines()[0], "time=\"2021-08-05T10:11:12Z\" level=warning msg=\"Log level '" +
                                std::string(c.text) + "' not recognised. Setting to Debug.\"\n");
    } else {
      EXPECT_TRUE(Lines().empty());
    }
  }
}

TEST_F(LoggerTest, LevelFiltering) {
  SetLogLevel("error");
  Write(Level::Debug, "d");
  Write(Level::Info, "i");
  Write(Level::Warning, "w");
  Write(Level::Error, "e");
  // Of the four lines only the error line passes, since warning, info and debug have higher
  // numbers than error.
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], "time=\"2021-08-05T10:11:12Z\" level=error msg=e\n");
}

// Enabled is what call sites check before building costly lines, so it must agree with filtering.
TEST_F(LoggerTest, EnabledAgreesWithFiltering) {
  auto log = NewCustomLogger("L");
  SetLogLevel("warn");
  EXPECT_TRUE(Enabled(Level::Error));
  EXPECT_TRUE(Enabled(Level::Warning));
  EXPECT_FALSE(Enabled(Level::Info));
  EXPECT_FALSE(Enabled(Level::Debug));
  EXPECT_FALSE(log->DebugEnabled());
  // Each call form is tried at a suppressed level; only the warning may come through.
  log->Debugf("d %d", 1);
  log->DebugFields("d", {{"k", 1}});
  log->Infof("i %s", "x");
  log->Info("i");
  log->Warnf("w %d", 2);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], "time=\"2021-08-05T10:11:12Z\" level=warning msg=\"[L] w 2\"\n");
  SetLogLevel("debug");
  EXPECT_TRUE(log->DebugEnabled());
  EXPECT_TRUE(Enabled(Level::Debug));
}

TEST_F(LoggerTest, FatalWritesThenExitsWithOne) {
  auto log = NewCustomLogger("App");
  EXPECT_THROW(log->Fatalf("Cannot use custom HTML: %s", "bad"), ExitCalled);
  EXPECT_EQ(exits_, std::vector<int>{1});
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(
      Lines()[0],
      "time=\"2021-08-05T10:11:12Z\" level=fatal msg=\"[App] Cannot use custom HTML: bad\"\n");
}

TEST_F(LoggerTest, FatalSuppressedAtPanicLevelStillExits) {
  // Panic is the strictest level, so the fatal lines are dropped while both calls still reach the
  // exit hook with status 1.
  SetLogLevel("panic");
  auto log = NewCustomLogger("App");
  EXPECT_THROW(log->Fatal("gone"), ExitCalled);
  EXPECT_THROW(log->FatalFields("gone", {{"a", 1}}), ExitCalled);
  EXPECT_EQ(exits_, (std::vector<int>{1, 1}));
  EXPECT_TRUE(Lines().empty());
}

TEST_F(LoggerTest, PanicThrowsAfterWriting) {
  // Even at the strictest level a panic line passes, because its own level equals the limit.
  SetLogLevel("panic");
  auto log = NewCustomLogger("Bind");
  try {
    log->Panicf("broken %d", 7);
    FAIL() << "no PanicError";
  } catch (const PanicError& e) {
    // The exception carries the prefixed message, but not the stamp or level of the line.
    EXPECT_STREQ(e.what(), "[Bind] broken 7");
  }
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], "time=\"2021-08-05T10:11:12Z\" level=panic msg=\"[Bind] broken 7\"\n");
  EXPECT_TRUE(exits_.empty());
}

TEST_F(LoggerTest, CustomLoggerPrefixAndForms) {
  auto log = NewCustomLogger("Bind");
  EXPECT_EQ(log->prefix(), "[Bind] ");
  log->Infof("Bound Function: %s()", "main.basic");
  log->Debug("100%");  // not a format
  log->WarnFields("w", {{"k", 1}});
  // This is the free function, not a method of log, so the line has no prefix.
  ErrorFields("page says", {{"level", "odd"}});
  const std::vector<std::string> expected = {
      "time=\"2021-08-05T10:11:12Z\" level=info msg=\"[Bind] Bound Function: main.basic()\"\n",
      "time=\"2021-08-05T10:11:12Z\" level=debug msg=\"[Bind] 100%\"\n",
      "time=\"2021-08-05T10:11:12Z\" level=warning msg=\"[Bind] w\" k=1\n",
      "time=\"2021-08-05T10:11:12Z\" level=error msg=\"page says\" fields.level=odd\n",
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(LoggerTest, PercentInNameIsNotAFormat) {
  // The prefix must never become part of the format: %s in the name would otherwise consume the
  // argument meant for %d.
  auto log = NewCustomLogger("a%sb");
  log->Infof("x %d", 1);
  EXPECT_EQ(Lines()[0], "time=\"2021-08-05T10:11:12Z\" level=info msg=\"[a%sb] x 1\"\n");
}

TEST_F(LoggerTest, FailedWriteGoesToStandardError) {
  Output out;
  // The logger catches std::exception from this hook and reports its text, so Write returns
  // normally.
  out.write = [](std::string_view) { throw std::runtime_error("disk gone"); };
  out.write_error = [this](std::string_view line) { errors_.emplace_back(line); };
  out.is_terminal = [] { return false; };
  // Replaces the hooks from SetUp. The clock is left at its default, as the line itself is not
  // compared.
  SetOutputForTesting(std::move(out));
  Write(Level::Info, "x");
  EXPECT_EQ(errors_, std::vector<std::string>{"Failed to write to log, disk gone\n"});
}

TEST_F(LoggerTest, ConcurrentLinesNeverInterleave) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      auto log = NewCustomLogger("T" + std::to_string(t));
      for (int i = 0; i < 200; ++i) {
        log->Infof("line %d", i);
        // Switches the level while other threads write: to info at 0 and 100, to debug at 50 and
        // 150. Info lines pass at both, so none of the 4 x 200 may be lost.
        if (i % 50 == 0) SetLogLevel(i % 100 == 0 ? "info" : "debug");
      }
    });
  }
  // All writers have to finish before the lines are counted.
  for (auto& th : threads) th.join();
  const auto lines = Lines();
  EXPECT_EQ(lines.size(), 800u);
  for (const auto& line : lines) {
    // rfind with position 0 matches only at the start, so this is a prefix check; the next one
    // finds a line feed anywhere but at the end.
    EXPECT_EQ(line.rfind("time=\"2021-08-05T10:11:12Z\" level=info msg=\"[T", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

// The real exit path: the default output, status 1, also when the line is suppressed.
TEST(LoggerDeathTest, FatalEndsProcessWithStatusOne) {
  // This style runs the test binary again for the child instead of continuing from a plain fork,
  // which is risky once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetOutputForTesting({});
        NewCustomLogger("App")->Fatal("bye");
      },
      ::testing::ExitedWithCode(1), "");
  // The same exit with the line suppressed: the status must not depend on whether anything was
  // written.
  EXPECT_EXIT(
      {
        SetOutputForTesting({});
        SetLogLevel("panic");
        NewCustomLogger("App")->Fatal("bye");
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace quorin::logger
