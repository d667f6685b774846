#include "quorin/lib/binding/bound_callable.h"

#include <cstdio>
#include <exception>
#include <utility>
#include <variant>

#include "quorin/lib/binding/convert.h"
#include "quorin/lib/core/json.h"

namespace quorin::binding {
namespace {

// How a JSON value that is not an argument list is named in the read error.
std::string JsonShape(const Value& value) {
  if (value.is_number()) return "number";
  if (value.is_string()) return "string";
  if (value.is_bool()) return "bool";
  if (value.is_map()) return "object";
  return value.DecodedTypeName();
}

// "an object", "a number".
std::string Article(const std::string& noun) {
  const bool vowel =
      !noun.empty() && std::string_view("aeiou").find(noun[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + noun;
}

}  // namespace

BoundCallable::BoundCallable(std::string fullName, std::string label, bool isMethod,
                             CallableDescriptor callable)
    : full_name_(std::move(fullName)),
      label_(std::move(label)),
      is_method_(isMethod),
      callable_(std::move(callable)),
      log_(logger::NewCustomLogger(full_name_)) {}

Error BoundCallable::processParameters() {
  for (std::size_t i = 0; i < callable_.inputs.size(); ++i) {
    const TypeDescriptor& input = *callable_.inputs[i];
    inputs_.push_back(&input);
    log_->DebugFields("Input param", {{"index", Value(i)},
                                      {"name", Value(input.own_name)},
                                      {"kind", Value(KindName(input.kind))},
                                      {"typ", Value(input.full_name)}});
  }
  const auto& results = callable_.results;
  switch (results.size()) {
    case 0: return {};
    case 1:
      if (results[0]->own_name == "error") has_error_return_type_ = true;
      return_types_ = results;
      return {};
    case 2:
      if (results[1]->own_name != "error") {
        return Errorf("last return type of method '%s' must be an error (got %s)", label_.c_str(),
                      results[1]->own_name.c_str());
      }
      if (results[0]->own_name == "error") {
        return Errorf("first return type of method '%s' must not be an error", label_.c_str());
      }
      has_error_return_type_ = true;
      return_types_ = results;
      return {};
    default:
      return Errorf("cannot register method '%s' with %d return parameters. Please use up to 2",
                    label_.c_str(), static_cast<int>(results.size()));
  }
}

std::expected<Results, Error> BoundCallable::call(std::string data) const {
  auto decoded = json::Read(data);
  std::string().swap(data);
  if (!decoded) {
    return std::unexpected(
        Errorf("Invalid data passed to method call: %s", decoded.error().message().c_str()));
  }
  List arguments;
  if (decoded->is_list()) {
    arguments = std::move(decoded->as_list());
  } else if (!decoded->is_null()) {
    return std::unexpected(
        Errorf("Invalid data passed to method call: %s",
               ("cannot read " + Article(JsonShape(*decoded)) + " as the argument list").c_str()));
  }
  if (arguments.size() != inputs_.size()) {
    return std::unexpected(Errorf(
        "Invalid number of parameters given to %s. Expected %d but got %d", full_name_.c_str(),
        static_cast<int>(inputs_.size()), static_cast<int>(arguments.size())));
  }
  // Argument lists can be large (a page may send megabytes): their text is built only when the
  // line is written, and each decoded argument is let go once converted, so that the two lists
  // never hold the page's text twice.
  const bool debug = log_->DebugEnabled();
  const std::string unmarshalled = debug ? Value(arguments).ToText() : std::string();
  List converted;
  converted.reserve(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    auto value = setInputValue(i, *inputs_[i], std::move(arguments[i]));
    if (!value) return std::unexpected(value.error());
    converted.push_back(std::move(*value));
  }
  List().swap(arguments);
  if (debug) {
    log_->Debugf("Unmarshalled Args: %s\n", unmarshalled.c_str());
    log_->Debugf("Converted Args: %s\n", Value(converted).ToText().c_str());
  }
  Results results = callable_.invoke(std::move(converted));
  if (log_->DebugEnabled()) log_->Debugf("results = %s", ResultsText(results).c_str());
  return results;
}

std::expected<Value, Error> BoundCallable::setInputValue(std::size_t index,
                                                         const TypeDescriptor& type,
                                                         Value value) const {
  const int position = static_cast<int>(index) + 1;
  if (value.is_null()) {
    // A function's parameter takes its type's empty value; a method's only when that is absent.
    if (!is_method_) return Value();
    if (AcceptsNull(type.kind)) {
      log_->Debug("Converting nil to type");
      return Value();
    }
    log_->Debug("Cannot convert nil to type, returning error");
    return std::unexpected(Errorf("Unable to use null value for parameter %d of method %s",
                                  position, full_name_.c_str()));
  }
  auto converted = ConvertArgument(type, std::move(value));
  if (converted) return std::move(*converted);
  const std::string& reason = converted.error();
  if (is_method_) {
    std::printf("Recovery message: %s\n", ("argument conversion failed: " + reason).c_str());
    std::fflush(stdout);
    return std::unexpected(
        Errorf("%s for parameter %d of method %s", reason.c_str(), position, full_name_.c_str()));
  }
  return std::unexpected(
      Errorf("%s for parameter %d of function %s", reason.c_str(), position, full_name_.c_str()));
}

interfaces::CallResult BoundCallable::outcome(Results results) const {
  if (has_error_return_type_) {
    log_->Debugf("# of return types: %d", static_cast<int>(return_types_.size()));
    log_->Debugf("# of results: %d", static_cast<int>(results.size()));
    const std::size_t last = return_types_.size() - 1;
    if (last < results.size()) {
      if (const auto* error = std::get_if<Error>(&results[last]); error != nullptr && *error) {
        return {std::nullopt, *error};
      }
    }
  }
  if (results.empty()) return {};
  if (auto* value = std::get_if<Value>(&results[0])) return {std::move(*value), {}};
  return {};
}

Error ErrorFromCurrentException() {
  static constexpr const char* kNoText = "bound function raised an exception without a message";
  try {
    // Rethrows the exception in flight so that the handlers here can sort it by type; with none in
    // flight this would end the process through std::terminate.
    throw;
  } catch (const std::exception& e) {
    const std::string_view what = e.what();
    return Error(what.empty() ? std::string(kNoText) : std::string(what));
  } catch (...) {
    return Error(kNoText);
  }
}

std::string ResultsText(const Results& results) {
  std::string out = "[";
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i > 0) out += ' ';
    if (const auto* value = std::get_if<Value>(&results[i])) {
      out += value->ToText();
    } else {
      const Error& error = std::get<Error>(results[i]);
      out += error ? error.message() : "<nil>";
    }
  }
  return out + "]";
}

}  // namespace quorin::binding
