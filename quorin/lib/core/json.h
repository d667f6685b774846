#pragma once
// The JSON forms quorin reads and writes.
//
// Reading: the first JSON value of a text, whatever follows it; every number as a double, objects
// as Map, arrays as List, null as a null Value. An empty text fails with "EOF", a cut-off one with
// "unexpected EOF"; syntax errors read like "invalid character 'x' looking for beginning of value".
// Values nested deeper than kMaxDepth (1000) levels fail with "exceeded max depth".
//
// Writing: compact, map keys in ascending order, records in field order, "<", ">", "&", U+2028 and
// U+2029 escaped as \u003c, \u003e, \u0026, \u2028, \u2029; doubles in their shortest round-trip
// form, plain between 1e-6 and 1e21 and in exponent form outside ("1e+21", "1e-7"); NaN, the
// infinities and opaque values make writing fail ("json: unsupported value: NaN", "json: unsupported
// type: func()"), and so does nesting deeper than kMaxDepth ("json: unsupported value: nested
// deeper than 1000 levels"). Ill-formed UTF-8 in texts is written as U+FFFD.

#include <expected>
#include <string>
#include <string_view>

#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"

namespace quorin::json {

std::expected<Value, Error> Read(std::string_view text);

// Like Read, but the text must hold exactly one value: anything other than white space after it
// fails ("invalid character 'x' after top-level value"), and so does an empty or cut-off text
// ("unexpected end of JSON input").
std::expected<Value, Error> ReadAll(std::string_view text);

std::expected<std::string, Error> Write(const Value& value);
// Write, at the end of `out`: for a text that holds more than one value. After a failure `out`
// holds the part written before it.
Error Append(const Value& value, std::string& out);

// A JSON string literal of `text`, with the escapes above.
std::string Quote(std::string_view text);
void AppendQuoted(std::string_view text, std::string& out);

// Shortest round-trip form of a finite double as JSON writes it.
std::string FormatNumber(double d);

// Lower-case hexadecimal, two digits per byte; the text's buffer has room for `spare` bytes more.
std::string HexEncode(std::string_view bytes, std::size_t spare = 0);

}  // namespace quorin::json
