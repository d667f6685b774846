/*
 * Parses dash-prefixed flags straight into variables owned by the caller and renders the help text
 * for them. Parse works on a copy of the arguments and takes flags off its front until ParseOne
 * reports an end or an error. Flags handled before an error have already changed their variables.
 */
#include "quorin/cmd/flags.h"

#include <cstdio>

namespace quorin::cmd {
namespace {

// Double-quoted with backslash escapes, as error messages show user input.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // Reading bytes as unsigned keeps those from 0x80 up out of the control character test, so UTF-8
  // text passes through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Matches these spellings exactly, so "yes" or "tRUE" is refused. On failure the output is left as
// it was.
bool ParseBool(const std::string& text, bool& out) {
  static const char* const kTrue[] = {"1", "t", "T", "true", "TRUE", "True"};
  static const char* const kFalse[] = {"0", "f", "F", "false", "FALSE", "False"};
  for (const char* t : kTrue)
    if (text == t) return out = true, true;
  for (const char* f : kFalse)
    if (text == f) return out = false, true;
  return false;
}

}  // namespace

// The default is stored as text now, because parsing later overwrites the variable and the help
// page must still show the original value.
void FlagSet::BoolVar(bool* target, const std::string& name, const std::string& usage) {
  flags_[name] = Flag{.is_bool = true,
                      .bool_target = target,
                      .usage = usage,
                      .default_text = *target ? "true" : "false"};
}

void FlagSet::StringVar(std::string* target, const std::string& name, const std::string& usage) {
  flags_[name] = Flag{.string_target = target, .usage = usage, .default_text = *target};
}

Error FlagSet::Parse(const std::vector<std::string>& args) {
  rest_ = args;
  Error err;
  while (ParseOne(err)) {
  }
  return err;
}

// True means one flag was consumed and the next may be tried. False means the end or a failure,
// told apart by the error.
bool FlagSet::ParseOne(Error& err) {
  if (rest_.empty()) return false;
  const std::string arg = rest_.front();
  // A lone "-" or a plain word ends the flags and stays in the remaining arguments.
  if (arg.size() < 2 || arg[0] != '-') return false;
  std::size_t dashes = 1;
  if (arg[1] == '-') {
    dashes = 2;
    if (arg.size() == 2) {  // "--" ends the flags and is consumed
      rest_.erase(rest_.begin());
      return false;
    }
  }
  std::string name = arg.substr(dashes);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    err = Errorf("bad flag syntax: %s", arg.c_str());
    return false;
  }
  rest_.erase(rest_.begin());
  bool has_value = false;
  std::string value;
  // Splits at the first equals sign only: "level=a=b" gives the name "level" and the value "a=b".
  if (const auto eq = name.find('=', 1); eq != std::string::npos) {
    value = name.substr(eq + 1);
    name.resize(eq);
    has_value = true;
  }
  const auto it = flags_.find(name);
  if (it == flags_.end()) {
    if (name == "help" || name == "h") {
      err = Error("flag: help requested");
    } else {
      err = Errorf("flag provided but not defined: -%s", name.c_str());
    }
    return false;
  }
  Flag& flag = it->second;
  // A boolean never takes the following argument: in "-v false" the flag becomes true and "false"
  // ends the parsing. Turning it off needs "-v=false".
  if (flag.is_bool) {
    bool parsed = true;
    if (has_value && !ParseBool(value, parsed)) {
      err = Errorf("invalid boolean value %s for -%s: parsing %s: invalid syntax",
                   Quoted(value).c_str(), name.c_str(), Quoted(value).c_str());
      return false;
    }
    *flag.bool_target = parsed;
    return true;
  }
  // The next argument is taken even if it starts with a dash. "-level=" does not come here, since
  // it already carries a value, the empty string.
  if (!has_value && !rest_.empty()) {
    value = rest_.front();
    rest_.erase(rest_.begin());
    has_value = true;
  }
  if (!has_value) {
    err = Errorf("flag needs an argument: -%s", name.c_str());
    return false;
  }
  *flag.string_target = value;
  return true;
}

std::string FlagSet::Defaults() const {
  std::string out;
  for (const auto& [name, flag] : flags_) {
    out += "  -" + name;
    if (!flag.is_bool) out += " string";
    out += "\n    \t";
    for (char c : flag.usage) {
      out += c;
      if (c == '\n') out += "    \t";  // keeps continuation lines under the first
    }
    if (flag.is_bool) {
      // A default of false, or an empty string below, is left out of the help text.
      if (flag.default_text != "false") out += " (default " + flag.default_text + ")";
    } else if (!flag.default_text.empty()) {
      out += " (default " + Quoted(flag.default_text) + ")";
    }
    out += '\n';
  }
  return out;
}

}  // namespace quorin::cmd
