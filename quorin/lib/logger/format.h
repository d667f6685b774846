#pragma once
// The two line forms of the process-wide logger, kept apart from the locking and level logic so
// they can be checked byte for byte.

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "quorin/lib/logger/log.h"

namespace quorin::logger::internal {

// Fields after renaming the clashing keys, in key order.
using SortedFields = std::map<std::string, Value>;

// Copies the fields, putting "fields." in front of the keys time, level and msg.
SortedFields PrepareFields(const Fields& fields);

// The value written between double quotes with Go-style escapes if it holds any character outside
// A-Z a-z 0-9 - . / @ ^ _ +; an empty value stays empty.
std::string QuoteIfNeeded(std::string_view text);

// The printed name ("warning") and four-letter tag ("WARN") of a level.
std::string_view LevelName(Level level);
std::string_view LevelTag(Level level);

// RFC 3339 local time with seconds and a numeric offset, "Z" when the offset is zero.
std::string FormatLocalTime(std::chrono::system_clock::time_point when);

// ESC tag, [NNNN] elapsed seconds, the message padded to 44 characters, coloured keys.
std::string FormatColoured(Level level, std::string_view message, const SortedFields& fields,
                           std::chrono::steady_clock::duration elapsed);

// time="..." level=... msg=... key=value..., each value quoted where needed.
std::string FormatPlain(Level level, std::string_view message, const SortedFields& fields,
                        std::chrono::system_clock::time_point when);

}  // namespace quorin::logger::internal
