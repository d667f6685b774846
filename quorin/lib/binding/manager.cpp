#include "quorin/lib/binding/manager.h"

#include <algorithm>
#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "quorin/lib/logger/guard.h"

#ifndef QUORIN_TYPESCRIPT_PATH
#define QUORIN_TYPESCRIPT_PATH ""
#endif

namespace quorin::binding {
namespace {

// Whether the first character (UTF-8) is an upper-case letter, Unicode category Lu: "Über" is,
// "über", "_x" and a name that is not UTF-8 are not.
bool StartsWithUpperCase(const std::string& name) {
  // U8_NEXT reads a byte without checking the length first, so an empty name must not reach it.
  if (name.empty()) return false;
  std::int32_t at = 0;
  UChar32 first = 0;
  U8_NEXT(name.data(), at, static_cast<std::int32_t>(name.size()), first);
  // U8_NEXT gives a negative value for an ill-formed sequence; the sign is tested before the value
  // is used as a character.
  return first >= 0 && u_charType(first) == U_UPPERCASE_LETTER;
}

}  // namespace

Manager::Manager(std::string typescriptPath)
    : internal_methods_(std::make_unique<InternalMethods>()),
      log_(logger::NewCustomLogger("Bind")),
      typescript_path_(std::move(typescriptPath)) {}

std::unique_ptr<Manager> NewManager() { return NewManager(QUORIN_TYPESCRIPT_PATH); }

std::unique_ptr<Manager> NewManager(std::string typescriptPath) {
  return std::make_unique<Manager>(std::move(typescriptPath));
}

void Manager::Bind(std::shared_ptr<const Bindable> object) {
  objects_to_bind_.push_back(std::move(object));
}

Error Manager::Start(interfaces::Renderer* renderer, interfaces::Runtime runtime) {
  log_->Info("Starting");
  // Set before initialise, which announces names through it. The pointer is not owned, and null
  // turns the announcements off.
  renderer_ = renderer;
  runtime_ = std::move(runtime);
  if (auto err = initialise()) {
    log_->Errorf("Binding error: %s", err.message().c_str());
    return err;
  }
  // Comes last, so an init method runs with the tables already complete.
  return callQuorinInitMethods();
}

Error Manager::initialise() {
  log_->Info("Binding functions and methods");
  for (const auto& object : objects_to_bind_) {
    if (object == nullptr || object->nil) return Error("attempted to bind nil object");
    Error err;
    switch (object->type.kind) {
      case Kind::Func: err = bindFunction(*object); break;
      case Kind::Ptr: err = bindMethod(*object); break;
      default: err = Errorf("cannot bind object of type '%s'", KindName(object->type.kind).c_str());
    }
    if (err) return err;
  }
  if (!typescript_path_.empty()) return generateTypescriptDefinitions();
  return {};
}

Error Manager::bindFunction(const Bindable& object) {
  if (!object.function) return Errorf("cannot bind object of type '%s'", "func");
  auto function = newBoundFunction(*object.function);
  if (!function) return function.error();
  std::shared_ptr<BoundFunction> bound = std::move(*function);
  // Taken before `bound` is moved into the table, since the announcement still needs it. Names
  // lose their package path, so "x/api.add" and "y/api.add" are both "api.add", and the later one
  // replaces the earlier.
  const std::string name = bound->fullName();
  log_->Infof("Bound Function: %s()", name.c_str());
  functions_[name] = std::move(bound);
  if (renderer_ != nullptr) renderer_->NewBinding(name);
  return {};
}

Error Manager::bindMethod(const Bindable& object) {
  std::string baseName = object.type.full_name;
  if (baseName.starts_with("*")) baseName.erase(0, 1);
  log_->Debugf("Processing struct: %s", baseName.c_str());
  if (!object.listsMethods) {
    log_->Warnf("%s has no QUORIN_METHODS list: none of its methods can be called",
                baseName.c_str());
  }
  std::string typeKey = baseName;
  if (typeKey.starts_with("main.")) typeKey.erase(0, 5);
  std::vector<std::string>& names = struct_list_[typeKey];

  std::vector<const CallableDescriptor*> sorted;
  for (const auto& method : object.methods) sorted.push_back(&method);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return a->name < b->name; });

  for (const CallableDescriptor* method : sorted) {
    const std::string fullName = baseName + "." + method->name;
    names.push_back(method->name);
    if (!StartsWithUpperCase(method->name)) continue;
    auto created = newBoundMethod(method->name, fullName, *method);
    if (!created) return created.error();
    std::shared_ptr<BoundMethod> bound = std::move(*created);
    if (bound->isQuorinInit()) {
      log_->Debugf("Detected QuorinInit function: %s", fullName.c_str());
      init_methods_.push_back(std::move(bound));
    } else if (bound->isQuorinShutdown()) {
      log_->Debugf("Detected QuorinShutdown function: %s", fullName.c_str());
      shutdown_methods_.push_back(std::move(bound));
    } else {
      log_->Infof("Bound Method: %s()", fullName.c_str());
      methods_[fullName] = std::move(bound);
      if (renderer_ != nullptr) renderer_->NewBinding(fullName);
    }
  }
  return {};
}

Error Manager::callQuorinInitMethods() {
  for (const auto& method : init_methods_) {
    if (auto err = method->callWithRuntime(runtime_)) return err;
  }
  return {};
}

void Manager::Shutdown() {
  log_->Debug("Shutdown called");
  for (const auto& method : shutdown_methods_) {
    log_->Debugf("Calling Shutdown for method: %s", method->fullName().c_str());
    // One that throws is logged and keeps none of the others from running.
    logger::RunGuarded(log_.get(), method->fullName(), [&] { (void)method->call("[]"); });
  }
  log_->Debug("Shutdown complete");
}

interfaces::CallResult Manager::ProcessCall(messages::CallData call) {
  log_->Debugf("Wanting to call %s", call.BindingName.c_str());
  const auto dots = std::count(call.BindingName.begin(), call.BindingName.end(), '.');
  try {
    switch (dots) {
      case 1: return processFunctionCall(call);
      case 2: return processMethodCall(call);
      case 3: return internal_methods_->processCall(call);
      default: return {std::nullopt, Errorf("Invalid binding name '%s'", call.BindingName.c_str())};
    }
  } catch (...) {
    return {std::nullopt, ErrorFromCurrentException()};
  }
}

bool Manager::RunsBriefly(std::string_view bindingName) const {
  if (const auto f = functions_.find(bindingName); f != functions_.end()) return f->second->brief();
  if (const auto m = methods_.find(bindingName); m != methods_.end()) return m->second->brief();
  return false;  // the framework's internal calls wait for programs; unknown names fail on a task
}

interfaces::CallResult Manager::processFunctionCall(messages::CallData& call) const {
  // Uses find, as operator[] would insert unknown names into a table that concurrent calls are
  // reading.
  const auto found = functions_.find(call.BindingName);
  if (found == functions_.end()) {
    return {std::nullopt, Errorf("Invalid function name '%s'", call.BindingName.c_str())};
  }
  const BoundFunction& function = *found->second;
  // The data is moved out, so call.Data must not be read after this. An error here is returned as
  // it is; otherwise outcome turns the returned values into the page's result.
  auto results = function.call(std::move(call.Data));
  if (!results) return {std::nullopt, results.error()};
  return function.outcome(std::move(*results));
}

// Follows the same steps as processFunctionCall over methods_. The name of an init or shutdown
// method ends here as an invalid method name.
interfaces::CallResult Manager::processMethodCall(messages::CallData& call) const {
  const auto found = methods_.find(call.BindingName);
  if (found == methods_.end()) {
    return {std::nullopt, Errorf("Invalid method name '%s'", call.BindingName.c_str())};
  }
  const BoundMethod& method = *found->second;
  auto results = method.call(std::move(call.Data));
  if (!results) return {std::nullopt, results.error()};
  return method.outcome(std::move(*results));
}

std::vector<DeclaredCallable> Manager::declaredCallables() const {
  std::vector<DeclaredCallable> out;
  for (const auto& [name, function] : functions_) {
    out.push_back({name, function->inputs(), function->returnTypes(), function->parameterNames()});
  }
  for (const auto& [name, method] : methods_) {
    out.push_back({name, method->inputs(), method->returnTypes(), method->parameterNames()});
  }
  // The tables have no order; the file should not change between runs.
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.fullName < b.fullName; });
  return out;
}

Error Manager::WriteTypedDeclarations(const std::string& path) {
  renderer_ = nullptr;
  if (auto err = initialise()) {
    log_->Errorf("Binding error: %s", err.message().c_str());
    return err;
  }
  std::set<std::pair<DeclaredName::What, std::string>> seen;
  for (const DeclaredName& declared : declared_names_) {
    if (!seen.emplace(declared.what, declared.name).second) {
      const char* what = declared.what == DeclaredName::What::Event ? "event" : "store";
      return Errorf("the %s '%s' is declared twice", what, declared.name.c_str());
    }
  }
  return WriteDeclarationsFile(path, TypedDeclarations(declaredCallables(), declared_names_));
}

void Manager::Declare(DeclaredName declared) { declared_names_.push_back(std::move(declared)); }

Error Manager::generateTypescriptDefinitions() const {
  return WriteTypescriptDefinitions(typescript_path_, struct_list_, *log_);
}

}  // namespace quorin::binding
