// The command-line flag parser: arguments split at line feeds, parsed against the debug command
// line's flags and a few more; never crashes, and what it reports is consistent.
#include <string>
#include <vector>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/cmd/flags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = fuzz::Split(fuzz::Text(data, size), '\n');

  std::string loglevel = "debug";
  std::string title;
  bool help = false;
  bool verbose = false;
  quorin::cmd::FlagSet flags("marbleway");
  flags.StringVar(&loglevel, "loglevel", "Loglevel to use - Trace, Debug, Info, Warning, Error");
  flags.BoolVar(&help, "help", "Get help on the 'marbleway' command.");
  flags.StringVar(&title, "title", "window title");
  flags.BoolVar(&verbose, "v", "verbose");

  const quorin::Error err = flags.Parse(args);
  const auto& rest = flags.Args();
  fuzz::Check(rest.size() <= args.size(), "more arguments left than given");
  if (!err) {
    // What is left is a tail of the input, possibly after a "--".
    for (std::size_t i = 0; i < rest.size(); ++i) {
      fuzz::Check(rest[rest.size() - 1 - i] == args[args.size() - 1 - i],
                  "left arguments are not a tail");
    }
  } else {
    fuzz::Check(!err.message().empty(), "error without message");
  }
  fuzz::Check(!flags.Defaults().empty(), "no defaults text");

  // Parsing again from scratch gives the same answer.
  std::string loglevel2 = "debug", title2;
  bool help2 = false, verbose2 = false;
  quorin::cmd::FlagSet again("marbleway");
  again.StringVar(&loglevel2, "loglevel", "");
  again.BoolVar(&help2, "help", "");
  again.StringVar(&title2, "title", "");
  again.BoolVar(&verbose2, "v", "");
  const quorin::Error err2 = again.Parse(args);
  fuzz::Check(err.message() == err2.message(), "parsing is not repeatable", err.message());
  fuzz::Check(loglevel == loglevel2 && title == title2 && help == help2 && verbose == verbose2,
              "parsed values differ between runs");
  return 0;
}
