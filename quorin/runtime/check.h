#pragma once
// The run-time half of checking a dynamic store's subscribers and updaters: their parameter and
// result types against the store's type, by name. Everything else is refused at compile time
// (callable.h). A failed check ends the process: it means the program itself is wrong.

#include <string>
#include <string_view>

namespace quorin::runtime {

// The message of the failed check, or empty. A parameter or result of type "interface {}" fits any
// store; otherwise the names must be equal.
std::string CheckSubscriberTypes(std::string_view store_type, std::string_view param_type);
std::string CheckUpdaterTypes(std::string_view store_type, std::string_view param_type,
                              std::string_view result_type);

// Writes "YYYY/MM/DD HH:MM:SS <message>" (local time) on standard error and ends the process with
// status 1, without running exit handlers, since other tasks may still be using the program's
// globals.
[[noreturn]] void FailCheck(std::string_view message);

}  // namespace quorin::runtime
