#pragma once
// The page-side workload scripts that the raw baseline and the framework application both run.

#include <optional>
#include <string>
#include <string_view>

namespace bench {

// The names a run is asked for: "W1" ... "W7" (W7: a page made of files, bench/folder), and "I1"
// (idle).
inline constexpr std::string_view kWorkloadNames[] = {"W1", "W2", "W3", "W4",
                                                      "W5", "W6", "W7", "I1"};

// The shared prelude followed by the workload's own script; nothing for an unknown name.
std::optional<std::string> WorkloadScript(std::string_view name);

}  // namespace bench
