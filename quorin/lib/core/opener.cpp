// Placeholder until the opener lands.
#include "quorin/lib/core/opener.h"
namespace quorin {
Error OpenURL(std::string_view) { return Error("not implemented"); }
Error OpenFile(std::string_view) { return Error("not implemented"); }
}  // namespace quorin
