#include "quorin/lib/core/json_fast_read.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace quorin::json {
namespace {

namespace dom = simdjson::dom;

// Below this size a text is read by the thread's own parser, which keeps its buffers between
// texts; a larger one gets a parser of its own, so that no thread holds a large payload's buffers.
constexpr std::size_t kReusedParserBytes = 64 * 1024;
// The library's own default nesting limit; the full reader takes deeper texts up to its own.
constexpr std::size_t kLibraryDepth = 1024;

// The element as a T, which the caller has read to be its type: it cannot fail.
template <typename T>
T As(dom::element element) {
  T value{};
  if (element.get(value) != simdjson::SUCCESS) return T{};
  return value;
}

// Numbers as doubles, objects as Map (a repeated key keeps its last value), arrays as List, as
// the full reader builds them. Nesting is bounded by the parser's depth limit.
Value Build(dom::element element) {
  switch (element.type()) {
    case dom::element_type::ARRAY: {
      const auto array = As<dom::array>(element);
      List list;
      list.reserve(array.size());
      for (dom::element item : array) list.push_back(Build(item));
      return list;
    }
    case dom::element_type::OBJECT: {
      Map map;
      for (dom::key_value_pair member : As<dom::object>(element))
        map.insert_or_assign(std::string(member.key), Build(member.value));
      return map;
    }
    case dom::element_type::STRING: return Value(std::string(As<std::string_view>(element)));
    case dom::element_type::INT64: return Value(static_cast<double>(As<std::int64_t>(element)));
    case dom::element_type::UINT64: return Value(static_cast<double>(As<std::uint64_t>(element)));
    case dom::element_type::DOUBLE: return Value(As<double>(element));
    case dom::element_type::BOOL: return Value(As<bool>(element));
    case dom::element_type::NULL_VALUE: return Value();
  }
  return Value();
}

std::optional<Value> ReadWith(dom::parser& parser, std::string_view text) {
  // The parser reads a padded copy of the text: the message text is not ours to pad.
  dom::element root;
  if (parser.parse(text.data(), text.size(), /*realloc_if_needed=*/true).get(root))
    return std::nullopt;
  return Build(root);
}

}  // namespace

std::optional<Value> FastRead(std::string_view text, std::size_t max_depth) {
  // One below the limit: however the library counts the outermost level, it never takes a text
  // nested deeper than the full reader would.
  const std::size_t depth = std::min(kLibraryDepth, max_depth) - 1;
  if (text.size() <= kReusedParserBytes) {
    thread_local dom::parser reused;
    if (reused.max_depth() != depth && reused.allocate(kReusedParserBytes, depth))
      return std::nullopt;
    return ReadWith(reused, text);
  }
  dom::parser parser;
  if (parser.allocate(text.size(), depth)) return std::nullopt;
  return ReadWith(parser, text);
}

}  // namespace quorin::json
