#pragma once
// Manager: the binding registry. Collects what the application binds, registers it at Start
// (checking signatures, announcing names to the renderer, running QuorinInit methods), serves the
// page's calls and runs QuorinShutdown methods at Shutdown.
//
// Bind, Start and Shutdown run on the main thread. The tables are written only during Start,
// before the page can call; ProcessCall only reads them and may run on any task, concurrently.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quorin/lib/binding/bindable.h"
#include "quorin/lib/binding/function.h"
#include "quorin/lib/binding/internal.h"
#include "quorin/lib/binding/method.h"
#include "quorin/lib/binding/typed_declarations.h"
#include "quorin/lib/binding/typescript.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::binding {

class Manager final : public interfaces::BindingManager {
 public:
  // `typescriptPath`: where Start writes the declarations file; empty writes none.
  explicit Manager(std::string typescriptPath);

  void Bind(std::shared_ptr<const Bindable> object) override;
  interfaces::CallResult ProcessCall(messages::CallData call) override;
  bool RunsBriefly(std::string_view bindingName) const override;
  void Shutdown() override;
  Error Start(interfaces::Renderer* renderer, interfaces::Runtime runtime) override;

  // Bound object types by type key, with their method names in ascending order.
  const StructList& structList() const { return struct_list_; }

  // Writes the declarations of structList() to the path.
  Error generateTypescriptDefinitions() const;

  // Registers what was bound, as Start does but without a renderer and without running any
  // QuorinInit, and writes the typed declarations (typed_declarations.h) to `path`. For writing
  // the file at build time from the application itself; the registry serves no calls after it.
  Error WriteTypedDeclarations(const std::string& path);

  // Adds the value types of a named event or store to the typed declarations (declared_names.h).
  // Main thread, before WriteTypedDeclarations; the calls and events themselves are unchanged.
  void Declare(DeclaredName declared);
  // Before Start: the page's calls ".quorin.<name>.<Command>" go to `group`.
  void AddInternalGroup(std::string name, InternalGroup group) {
    internal_methods_->addGroup(std::move(name), std::move(group));
  }

  // The callables the page can reach, by full name; filled by registration.
  std::vector<DeclaredCallable> declaredCallables() const;

 private:
  Error initialise();
  Error bindFunction(const Bindable& object);
  Error bindMethod(const Bindable& object);
  Error callQuorinInitMethods();
  interfaces::CallResult processFunctionCall(messages::CallData& call) const;
  interfaces::CallResult processMethodCall(messages::CallData& call) const;

  // Looked up by any text, without a std::string of its own: every call of the page asks.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  template <typename T>
  using ByName = std::unordered_map<std::string, std::shared_ptr<T>, NameHash, std::equal_to<>>;
  ByName<BoundMethod> methods_;
  ByName<BoundFunction> functions_;
  std::unique_ptr<InternalMethods> internal_methods_;
  std::vector<std::shared_ptr<BoundMethod>> init_methods_;
  std::vector<std::shared_ptr<BoundMethod>> shutdown_methods_;
  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::Renderer* renderer_ = nullptr;
  interfaces::Runtime runtime_;
  std::vector<std::shared_ptr<const Bindable>> objects_to_bind_;
  std::vector<DeclaredName> declared_names_;
  StructList struct_list_;
  std::string typescript_path_;
};

// A registry that writes its declarations file to the path set at build time (none by default).
std::unique_ptr<Manager> NewManager();
// The same with the declarations file path given.
std::unique_ptr<Manager> NewManager(std::string typescriptPath);

}  // namespace quorin::binding
