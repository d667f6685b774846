#pragma once
// FlagSet: the command line's own flag parser. A flag is written -name value, -name=value (two
// dashes work too); a boolean flag alone or as -name=true / -name=false. Parsing stops at the
// first argument that is not a flag, or after "--". Errors are returned, never printed.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quorin/lib/core/error.h"

namespace quorin::cmd {

class FlagSet {
 public:
  explicit FlagSet(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Binds a flag to a variable; the variable's current value is the flag's default. The variable
  // must outlive the flag set. Defining a name again replaces the earlier flag.
  void BoolVar(bool* target, const std::string& name, const std::string& usage);
  void StringVar(std::string* target, const std::string& name, const std::string& usage);

  // Sets the flags found at the front of `args`. The message texts are those users know:
  // "flag provided but not defined: -x", "flag needs an argument: -x", "bad flag syntax: ---x",
  // "invalid boolean value \"v\" for -x: ...", and "flag: help requested" for -h / -help when
  // they are not defined.
  Error Parse(const std::vector<std::string>& args);

  // The arguments left after the flags.
  const std::vector<std::string>& Args() const { return rest_; }

  // One entry per flag in name order: "  -name string\n    \tusage (default \"value\")\n".
  std::string Defaults() const;

  std::size_t size() const { return flags_.size(); }

 private:
  struct Flag {
    bool is_bool = false;
    bool* bool_target = nullptr;
    std::string* string_target = nullptr;
    std::string usage;
    std::string default_text;
  };
  // Parses one flag from rest_; false when the flags have ended.
  bool ParseOne(Error& err);

  std::string name_;
  std::map<std::string, Flag> flags_;
  std::vector<std::string> rest_;
};

}  // namespace quorin::cmd
