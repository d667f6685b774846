/*
 * Builds the script text a benchmark page runs by joining a shared prelude with the workload
 * chosen by name. The pieces come from the embedded functions declared here, and a name that
 * matches no branch gives no script.
 */
#include "bench/common/workloads.h"

// Defined by the embedded copies of bench/workloads/*.js.
namespace bench::embedded {
std::string_view CommonJS();
std::string_view W1JS();
std::string_view W2JS();
std::string_view W3JS();
std::string_view W4JS();
std::string_view W5JS();
std::string_view W6JS();
std::string_view I1JS();
}  // namespace bench::embedded

namespace bench {

std::optional<std::string> WorkloadScript(std::string_view name) {
  std::string_view script;
  if (name == "W1") script = embedded::W1JS();
  else if (name == "W2") script = embedded::W2JS();
  else if (name == "W3") script = embedded::W3JS();
  else if (name == "W4") script = embedded::W4JS();
  else if (name == "W5") script = embedded::W5JS();
  else if (name == "W6") script = embedded::W6JS();
  else if (name == "I1") script = embedded::I1JS();
  else return std::nullopt;
  std::string whole(embedded::CommonJS());
  // Keeps a line comment at the prelude's end from swallowing the workload's first line.
  whole += '\n';
  whole += script;
  return whole;
}

}  // namespace bench
