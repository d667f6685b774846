#pragma once
// The TypeScript declarations of the bound objects, for front-end tooling.

#include <map>
#include <string>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::binding {

// Type key ("Counter", "store.Cache") to the method names in ascending order.
using StructList = std::map<std::string, std::vector<std::string>>;

// The declarations text: one interface per type key, a Backend interface listing them, and the
// Window augmentation.
std::string TypescriptDefinitions(const StructList& structList);

// Writes TypescriptDefinitions to `path` (creating its directory), logging
// "Written Typescript file: <path>" first. The error is the write's.
Error WriteTypescriptDefinitions(const std::string& path, const StructList& structList,
                                 const logger::CustomLogger& log);

// Writes `text` to `path`, creating or truncating it (mode 0755) and its missing directories.
Error WriteDeclarationsFile(const std::string& path, const std::string& text);

}  // namespace quorin::binding
