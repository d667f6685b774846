/*
 * Runs whole command lines through Cli and Command with the console redirected into a string, then
 * checks the returned error, the bound variables, the number of starts and the exact text. The
 * fixture's Cli prints a title in its pre-run step and counts calls of its action. The console
 * setting and the stored process arguments outlive a single Cli, so SetUp and TearDown manage the
 * first, and tests that run without arguments store their own.
 */
#include "quorin/cmd/cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quorin::cmd {
namespace {

constexpr const char* kTitle = "Marbleway - Debug Build\n-----------------------\n";

// The root's page has no line with its name, as PrintHelp shows that for sub-commands only. The
// default in quotes is the value level_ had when the flag was defined.
constexpr const char* kHelpPage =
    "                           _\n"
    "  __ _   _  _   ___   _ _  (_)  _ _\n"
    " / _` | | || | / _ \\ | '_| | | | ' \\\n"
    " \\__, |  \\_,_| \\___/ |_|   |_| |_||_|  v1.16.6\n"
    "    |_|                                https://quorin.dev\n"
    "Desktop apps for Linux with a web page for a face.\n"
    "\n"
    "Flags:\n"
    "\n"
    "  -help\n"
    "    \tGet help on the 'Marbleway' command.\n"
    "  -loglevel string\n"
    "    \tSets the log level [debug|info|error|panic|fatal]. Default debug (default \"debug\")\n"
    "\n";

// The command line as the application builds it, printing into a string.
class CliTest : public ::testing::Test {
 protected:
  // The console is redirected before the Cli is built, and level_ already holds "debug" when
  // StringFlag takes it as the default.
  void SetUp() override {
    SetConsoleForTesting(&out_, false);
    cli_ = NewCli("Marbleway", "Debug build");
    cli_->Version("v1.16.6");
    cli_->StringFlag("loglevel", "Sets the log level [debug|info|error|panic|fatal]. Default debug",
                     &level_);
    cli_->rootCommand()->Action([this] {
      ++started_;
      return Error();
    });
    cli_->PreRun([](Cli& cli) {
      cli.log().YellowUnderline("%s - Debug Build", "Marbleway");
      return Error();
    });
  }
  // out_ is destroyed with the fixture, so the console must stop pointing to it.
  void TearDown() override { SetConsoleForTesting(nullptr, false); }

  std::ostringstream out_;
  std::unique_ptr<Cli> cli_;
  std::string level_ = "debug";
  int started_ = 0;
};

TEST_F(CliTest, HelpPrintsHelpPageAndDoesNotStart) {
  // An Error converts to true when it holds a failure, so EXPECT_FALSE on Run means success.
  EXPECT_FALSE(cli_->Run({"-help"}));
  EXPECT_EQ(started_, 0);
  EXPECT_EQ(out_.str(), std::string(kTitle) + kHelpPage);
}

TEST_F(CliTest, BadFlagsPrintErrorOnceThenHelp) {
  // The cases cover an undefined flag, a missing value, "-h", which is reported as an error unlike
  // the defined "-help", and a value that is not a boolean.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"-loglevel"}, "flag needs an argument: -loglevel"},
      {{"-h"}, "flag: help requested"},
      {{"-help=maybe"},
       "invalid boolean value \"maybe\" for -help: parsing \"maybe\": invalid syntax"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // One Cli serves all the cases, so the text of the case before has to be cleared.
    out_.str("");
    const Error err = cli_->Run(c.args);
    EXPECT_EQ(err.message(), c.error);
    EXPECT_EQ(started_, 0);
    // Comparing the complete output also proves that the error is printed just once.
    EXPECT_EQ(out_.str(), std::string(kTitle) + "Error: " + c.error + "\n\n" + kHelpPage);
  }
}

TEST_F(CliTest, LogLevelFlagThenStart) {
  // The level is not checked against the list in the help text, so "trace" is accepted. Parsing
  // stops at the first argument that is not a flag, here "ignored", or after "--", which is why
  // the "-x" behind either one raises no error.
  const struct {
    std::vector<std::string> args;
    std::string level;
  } cases[] = {
      {{"-loglevel", "info"}, "info"},
      {{"-loglevel=trace"}, "trace"},
      {{"--loglevel", "error", "ignored", "-x"}, "error"},
      {{"-help=false"}, "debug"},
      {{"--", "-x"}, "debug"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    out_.str("");
    // Without this reset, the cases that leave the flag out could see the level of the case
    // before.
    level_ = "debug";
    started_ = 0;
    EXPECT_FALSE(cli_->Run(c.args));
    EXPECT_EQ(started_, 1);
    EXPECT_EQ(level_, c.level);
    EXPECT_EQ(out_.str(), kTitle);
  }
}

TEST_F(CliTest, NoArgumentsUsesProcessArgumentsAndStarts) {
  const char* argv[] = {"marbleway-debug", "-loglevel", "warn"};
  SetProcessArguments(3, argv);
  EXPECT_FALSE(cli_->Run());
  EXPECT_EQ(started_, 1);
  EXPECT_EQ(level_, "warn");
  // With a count of 1 only the program name is taken into account. The empty result shows that
  // stored arguments win over /proc even when there are none.
  SetProcessArguments(1, argv);
  EXPECT_EQ(ProcessArguments(), std::vector<std::string>{});
}

TEST_F(CliTest, ActionErrorIsReturned) {
  cli_->rootCommand()->Action([] { return Error("no window"); });
  EXPECT_EQ(cli_->Run({"-loglevel", "info"}).message(), "no window");
}

// "-x" would be a flag error, so getting "stop" with no output proves that parsing was never
// reached. The new step also replaces the one that prints the title.
TEST_F(CliTest, PreRunErrorStopsBeforeParsing) {
  cli_->PreRun([](Cli&) { return Error("stop"); });
  EXPECT_EQ(cli_->Run({"-x"}).message(), "stop");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(started_, 0);
}

TEST_F(CliTest, ColoursOnlyWhenEnabled) {
  SetConsoleForTesting(&out_, true);
  EXPECT_FALSE(cli_->Run({"-loglevel", "info"}));
  // The newline is inside the coloured stretch, before the reset code, and the title and its
  // underline are coloured separately.
  EXPECT_EQ(out_.str(),
            "\x1b[93mMarbleway - Debug Build\n\x1b[0m\x1b[93m-----------------------\n\x1b[0m");
  out_.str("");
  cli_->Run({"-help"});
  const std::string page = out_.str();
  EXPECT_NE(page.find("\x1b[91mv1.16.6\n\x1b[0m"), std::string::npos);
  EXPECT_NE(page.find("\x1b[92mhttps://quorin.dev\n\x1b[0m"), std::string::npos);
  EXPECT_NE(page.find("\x1b[97mFlags:\n\x1b[0m"), std::string::npos);

  // Switching colours off affects the Cli that was built earlier, so loggers follow the current
  // console setting.
  SetConsoleForTesting(&out_, false);
  out_.str("");
  cli_->Run({"-x"});
  EXPECT_EQ(out_.str().find('\x1b'), std::string::npos);
}

TEST_F(CliTest, ErrorOnlyLoggerPrintsNothing) {
  // The constructor's true is what silences the ordinary output, banner included.
  Logger quiet(true);
  quiet.Yellow("a");
  quiet.PrintBanner();
  quiet.YellowUnderline("b");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(CliTest, SubCommandsAndDefaultCommand) {
  auto cli = NewCli("tool", "");
  Command* build = cli->rootCommand()->AddCommand("build", "Builds it");
  Command* serve = cli->rootCommand()->AddCommand("serve-all", "Serves it");
  int built = 0;
  std::string port = "80";
  serve->StringFlag("port", "Port", &port);
  build->Action([&] {
    ++built;
    return Error();
  });
  cli->DefaultCommand(build);

  EXPECT_FALSE(cli->Run({"build"}));  // a sub-command with no arguments runs its action
  // The default command does not step in here, because it is used only when a command gets no
  // arguments.
  EXPECT_FALSE(cli->Run({"serve-all", "-port", "81"}));  // no action: its help page
  EXPECT_EQ(port, "81");

  out_.str("");
  EXPECT_FALSE(cli->Run({"serve-all", "-help"}));
  const std::string sub_help = out_.str();
  // The port is still listed with default "80" although "81" was parsed above: the default is
  // taken when the flag is defined.
  EXPECT_NE(sub_help.find("Desktop apps for Linux with a web page for a face.\n\n"
                          "tool serve-all - Serves it\nFlags:\n\n"
                          "  -help\n    \tGet help on the 'tool serve-all' command.\n"
                          "  -port string\n    \tPort (default \"80\")\n\n"),
            std::string::npos)
      << sub_help;

  // The root has no action: with flags only it prints its help with the command list.
  out_.str("");
  // The flag parses and asks for no help, but the argument list is not empty, so the default
  // command is passed over and the help page follows.
  EXPECT_FALSE(cli->Run({"-help=false"}));
  EXPECT_NE(out_.str().find("Available commands:\n\n"
                            "   build       Builds it [default]\n"
                            "   serve-all   Serves it \n\n"
                            "Flags:\n"),
            std::string::npos)
      << out_.str();
  // Still one: only the explicit "build" ran the action.
  EXPECT_EQ(built, 1);
}

// The stored arguments hold just the program name, so Run gets an empty list and the root, having
// no action, hands over to the default command.
TEST_F(CliTest, DefaultCommandRunsWithoutArguments) {
  auto cli = NewCli("tool", "");
  int built = 0;
  Command* build = cli->rootCommand()->AddCommand("build", "Builds it");
  build->Action([&] {
    ++built;
    return Error();
  });
  cli->DefaultCommand(build);
  const char* argv[] = {"tool"};
  SetProcessArguments(1, argv);
  EXPECT_FALSE(cli->Run());
  EXPECT_EQ(built, 1);
}

}  // namespace
}  // namespace quorin::cmd
