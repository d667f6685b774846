// Call argument conversion: the page's argument text against the parameter lists of real bound
// functions and methods, through the registry's ProcessCall. The first byte picks the callable,
// the rest is the JSON argument text. Any input gives a result or an error, never a crash, and
// the result goes back through the response writer like a real answer.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/targets/fuzz_check.h"
#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/manager.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/log_capture.h"
#include "quorin/lib/ipc/response.h"
#include "quorin/lib/logger/log.h"

namespace fuzzing {

// Bound by address through QUORIN_METHODS, so calls reach member functions as well as the free
// functions below; the parameters mix nested dynamic values, string-keyed maps and narrow
// integers.
struct Shapes {
  std::string Join(std::vector<quorin::Value> items, std::string separator) {
    // Only the number of items is used, so they may be of any kind: three items with "," give
    // "3,".
    return std::to_string(items.size()) + separator;
  }
  std::map<std::string, quorin::Value> Keys(std::map<std::string, quorin::Value> in, bool keep) {
    return keep ? in : std::map<std::string, quorin::Value>{};
  }
  std::int64_t Small(std::int8_t a, std::uint8_t b, std::int16_t c, std::uint16_t d) {
    // The operands are promoted to int before adding, so even the largest sum, 127 + 255 + 32767 +
    // 65535 = 98684, does not overflow.
    return a + b + c + d;
  }
};
QUORIN_METHODS(Shapes, Join, Keys, Small)

}  // namespace fuzzing

namespace {

std::int64_t Ints(int a, std::int64_t b, std::uint64_t c, std::uint32_t d) {
  // Adds as unsigned, where overflow wraps; a signed sum of extreme arguments would be undefined
  // behaviour. Negative values still come out right: a = -1 becomes 2^64 - 1, and adding 1 gives
  // 0.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b) +
                                   c + d);
}
std::vector<double> Floats(float a, double b) { return {a, b}; }
std::string Texts(std::string a, bool b) { return b ? a : std::string(); }
std::vector<std::uint8_t> Bytes(std::vector<std::uint8_t> b) { return b; }
std::vector<std::int32_t> Runes(std::vector<std::int32_t> r) { return r; }
quorin::Value Any(quorin::Value v) { return v; }
std::size_t Typed(std::vector<int> numbers, std::vector<std::string> words) {
  return numbers.size() + words.size();
}
std::expected<int, quorin::Error> Fails(int a) {
  // Zero and negative even numbers fail too; -3 % 2 is -1, so -3 is returned.
  if (a % 2 == 0) return std::unexpected(quorin::Error("even"));
  return a;
}
// The message is the caller's text and may be empty, which is why the entry function exempts this
// name from its message check.
std::string Throws(std::string what) { throw std::runtime_error(what); }
std::vector<quorin::Value> Variadic(quorin::Value a, quorin::Value b,
                                    std::vector<quorin::Value> rest) {
  // The fixed arguments go last: a = 1, b = 2 and rest = [3, 4] give [3, 4, 1, 2].
  rest.push_back(a);
  rest.push_back(b);
  return rest;
}

// An input's first byte selects by position, modulo the 16 entries: 29 picks index 13,
// "main.missing". Reordering or resizing the table changes what saved inputs call. The last three
// names are bound to nothing, so they take the lookup's failure path.
const char* const kNames[] = {
    "main.ints",
    "main.floats",
    "main.texts",
    "main.bytes",
    "main.runes",
    "main.any",
    "main.typed",
    "main.fails",
    "main.throws",
    "main.variadic",
    "fuzzing.Shapes.Join",
    "fuzzing.Shapes.Keys",
    "fuzzing.Shapes.Small",
    "main.missing",
    "nodots",
    "a.b.c.d",
};

// The manager is declared last and so destroyed first, while the renderer and shapes it was given
// pointers to still exist.
struct Registry {
  quorin::testing::FakeRenderer renderer;
  fuzzing::Shapes shapes;
  std::unique_ptr<quorin::binding::Manager> manager = quorin::binding::NewManager("");

  Registry() {
    // Set before anything is bound, so that debug logging runs without its text being written out.
    quorin::logger::Output output;
    output.write = [](std::string_view) {};
    output.is_terminal = [] { return false; };
    quorin::logger::SetOutputForTesting(std::move(output));
    quorin::logger::SetLogLevel("debug");
    using quorin::binding::Describe;
    using quorin::binding::Function;
    manager->Bind(Function("main.ints", &Ints));
    manager->Bind(Function("main.floats", &Floats));
    manager->Bind(Function("main.texts", &Texts));
    manager->Bind(Function("main.bytes", &Bytes));
    manager->Bind(Function("main.runes", &Runes));
    manager->Bind(Function("main.any", &Any));
    manager->Bind(Function("main.typed", &Typed));
    manager->Bind(Function("main.fails", &Fails));
    manager->Bind(Function("main.throws", &Throws));
    manager->Bind(Function("main.variadic", &Variadic));
    manager->Bind(Describe(&shapes));
    if (quorin::Error err = manager->Start(&renderer, std::any())) {
      fuzz::Fail("registry does not start", err.message());
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and kept for all later ones, so the bound functions must hold no
  // state, or a result would depend on earlier inputs.
  static Registry registry;
  // Without a first byte there is no selector, and size - 1 below would wrap.
  if (size == 0) return 0;
  const char* name = kNames[data[0] % (sizeof(kNames) / sizeof(kNames[0]))];
  const std::string text(fuzz::Text(data + 1, size - 1));

  const quorin::interfaces::CallResult outcome = registry.manager->ProcessCall({name, text});
  if (outcome.error) {
    fuzz::Check(!outcome.error.message().empty() || std::string_view(name) == "main.throws",
                "call failed without a message", text);
    (void)quorin::ipc::newErrorResponse("id-1", outcome.error.message()).Serialise();
    return 0;
  }
  // Every result of these functions has a JSON form.
  auto serialised = quorin::ipc::newSuccessResponse("id-1", outcome.result).Serialise();
  // error() may be read only when there is no value, hence the conditional.
  fuzz::Check(serialised.has_value(), "result without JSON form",
              serialised ? std::string_view() : std::string_view(serialised.error().message()));
  return 0;
}
