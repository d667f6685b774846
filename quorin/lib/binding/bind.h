#pragma once
// How an application hands its callables to the binding registry.
//
// Functions, named after the symbol (a function `basic` in the global namespace is
// "main.basic"; in namespace app::api it is "api.basic"):
//
//   app.Bind(quorin::binding::Function<&basic>());
//
// or with an explicit full name, for lambdas and std::function:
//
//   app.Bind(quorin::binding::Function("main.add", [](int a, int b) { return a + b; }));
//
// Objects, by pointer (or shared_ptr), with their methods listed once next to the class, in
// the class's namespace:
//
//   struct Counter {
//     int Increment(int by);
//     quorin::Error QuorinInit(quorin::runtime::Runtime* runtime);  // run by Start
//     void QuorinShutdown();                                          // run by Shutdown
//   };
//   QUORIN_METHODS(Counter, Increment, QuorinInit, QuorinShutdown)
//
//   app.Bind(&counter);   // type "*main.Counter", methods main.Counter.Increment, ...
//
// Results: none (void), one value, one quorin::Error, a value and an error
// (std::tuple<T, Error> or std::expected<T, Error>). An exception thrown by a bound callable
// becomes that call's error.
//
// A callable that returns at once and never waits (for a lock held long, a file, the network,
// the window, a dialog) may be marked brief:
//
//   app.Bind(quorin::binding::Brief(quorin::binding::Function<&basic>()));
//   app.Bind(quorin::binding::Brief(&counter));   // every method of the object
//
// Its calls then run on the thread that delivers the page's message (in a window, the main
// thread) rather than on a task of their own, which spares two thread wake-ups per call. While
// one runs, the window does nothing else: a brief callable that blocks freezes the window, and
// one that waits for the window (Dispatch and wait, a dialog, a confirmed evaluation) never
// returns.
//
// A plain function pointer or a lambda carries no name the registry could use, so handing one
// to Bind directly does not compile: write Function<&f>() or Function("main.f", f).

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "quorin/lib/binding/bindable.h"
#include "quorin/lib/binding/invoke.h"
#include "quorin/lib/binding/macros.h"
#include "quorin/lib/binding/parameter_names.h"
#include "quorin/lib/binding/type_of.h"

#define QUORIN_DETAIL_METHOD_ENTRY(method) \
  ::quorin::binding::detail::MethodEntry { #method, &QuorinSelf::method }

// Lists the methods of `Type` that the page may call (and its QuorinInit / QuorinShutdown).
// Write it in the namespace of `Type`, after its definition.
#define QUORIN_METHODS(Type, ...)                                                     \
  [[maybe_unused]] inline constexpr auto QuorinMethodList(const Type*) {              \
    using QuorinSelf = Type;                                                          \
    return std::make_tuple(QUORIN_FOR_EACH(QUORIN_DETAIL_METHOD_ENTRY, __VA_ARGS__)); \
  }

namespace quorin::binding {

namespace detail {

template <typename P>
struct MethodEntry {
  const char* name;
  P pointer;
};
template <typename P>
MethodEntry(const char*, P) -> MethodEntry<P>;

template <typename T>
concept HasMethodList = requires(const T* p) {
  QuorinMethodList(p);
};

template <auto F>
constexpr std::string_view PrettySymbol() {
  return __PRETTY_FUNCTION__;
}

// "basic", "app::api::name" (a leading "&" or parentheses some compilers print are dropped).
std::string_view SymbolName(std::string_view pretty_function);

std::shared_ptr<const Bindable> Nil();
std::shared_ptr<const Bindable> DescribeFunction(CallableDescriptor callable);

template <typename F>
std::shared_ptr<const Bindable> FunctionNamed(std::string full_name, F&& callable) {
  using U = std::decay_t<F>;
  using Traits = CallableTraits<std::remove_pointer_t<U>>;
  static_assert(Traits::kKnown,
                "quorin: cannot read this callable's signature (a generic lambda or an "
                "overloaded operator()); wrap it in a lambda with fixed parameter types");
  if constexpr (std::is_pointer_v<U> || IsStdFunction<U>::value) {
    // A function named directly can never be null, which GCC points out; a pointer variable can.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Waddress"
#pragma GCC diagnostic ignored "-Wnonnull-compare"
    if (!callable) return Nil();
#pragma GCC diagnostic pop
  }
  return DescribeFunction(MakeCallable<Traits>(std::move(full_name), U(std::forward<F>(callable))));
}

template <typename T>
std::shared_ptr<const Bindable> DescribeObject(T* object, std::shared_ptr<const void> owner) {
  if (object == nullptr) return Nil();
  auto bindable = std::make_shared<Bindable>();
  bindable->nil = false;
  bindable->type = TypeOf<T*>();
  bindable->owner = std::move(owner);
  using Plain = std::remove_const_t<T>;
  if constexpr (HasMethodList<Plain>) {
    bindable->listsMethods = true;
    std::apply(
        [&](const auto&... entry) {
          (bindable->methods.push_back(MakeCallable<CallableTraits<decltype(entry.pointer)>>(
               entry.name,
               [object, pointer = entry.pointer](auto&&... arguments) -> decltype(auto) {
                 return std::invoke(pointer, object,
                                    std::forward<decltype(arguments)>(arguments)...);
               })),
           ...);
        },
        QuorinMethodList(static_cast<const Plain*>(nullptr)));
  }
  if constexpr (HasParameterNames<Plain>) {
    NameMethodParameters(bindable->methods,
                         QuorinParameterNames(static_cast<const Plain*>(nullptr)));
  }
  return bindable;
}

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
  using elem = T;
};

}  // namespace detail

// A function named after its symbol: Function<&basic>() is "main.basic".
template <auto F>
std::shared_ptr<const Bindable> Function() {
  static_assert(std::is_function_v<std::remove_pointer_t<decltype(F)>>,
                "quorin: Function<&f>() takes a function; bind objects by pointer");
  const QualifiedName name = ParseQualifiedName(detail::SymbolName(detail::PrettySymbol<F>()));
  return detail::FunctionNamed(name.full, F);
}

// A function, lambda or std::function under the full name given ("main.add").
template <typename F>
std::shared_ptr<const Bindable> Function(std::string full_name, F&& callable) {
  return detail::FunctionNamed(std::move(full_name), std::forward<F>(callable));
}

// The same, with the parameters' names for the typed declarations (parameter_names.h).
template <auto F>
std::shared_ptr<const Bindable> Function(std::vector<std::string> parameter_names) {
  return detail::NameFunctionParameters(Function<F>(), std::move(parameter_names));
}
template <typename F>
std::shared_ptr<const Bindable> Function(std::string full_name, F&& callable,
                                         std::vector<std::string> parameter_names) {
  return detail::NameFunctionParameters(Function(std::move(full_name), std::forward<F>(callable)),
                                        std::move(parameter_names));
}

// The same bindable with its function, or every method of its object, marked brief (see above).
std::shared_ptr<const Bindable> Brief(std::shared_ptr<const Bindable> bindable);
// Describes anything handed to Bind: results of Function, object pointers and shared_ptrs
// (kind "ptr", with the methods of QUORIN_METHODS), nullptr (absent), and other values by
// their kind, which Start then refuses ("cannot bind object of type 'struct'").
template <typename T>
std::shared_ptr<const Bindable> Describe(T&& anything) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, std::shared_ptr<const Bindable>> ||
                std::is_same_v<U, std::shared_ptr<Bindable>>) {
    return anything ? std::shared_ptr<const Bindable>(anything) : detail::Nil();
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
    return detail::Nil();
  } else if constexpr (std::is_pointer_v<U> && std::is_function_v<std::remove_pointer_t<U>>) {
    static_assert(detail::kAlwaysFalse<T>,
                  "quorin: a function pointer carries no name; bind it as "
                  "quorin::binding::Function<&f>() or Function(\"main.f\", f)");
  } else if constexpr (std::is_function_v<U>) {
    static_assert(detail::kAlwaysFalse<T>,
                  "quorin: a function carries no name; bind it as "
                  "quorin::binding::Function<&f>() or Function(\"main.f\", f)");
  } else if constexpr (std::is_pointer_v<U>) {
    return detail::DescribeObject(anything, nullptr);
  } else if constexpr (detail::IsSharedPtr<U>::value) {
    return detail::DescribeObject(anything.get(), std::shared_ptr<const void>(anything));
  } else if constexpr (detail::IsStdFunction<U>::value ||
                       (std::is_class_v<U> && detail::CallableTraits<U>::kKnown)) {
    static_assert(detail::kAlwaysFalse<T>,
                  "quorin: a lambda or std::function carries no name; bind it as "
                  "quorin::binding::Function(\"main.name\", callable)");
  } else {
    auto bindable = std::make_shared<Bindable>();
    bindable->nil = false;
    bindable->type = TypeOf<U>();
    return bindable;
  }
}

// An object, by pointer or shared_ptr, with every method marked brief.
template <typename T>
requires std::is_pointer_v<T> || detail::IsSharedPtr<T>::value std::shared_ptr<const Bindable>
Brief(T object) {
  return Brief(Describe(std::move(object)));
}

}  // namespace quorin::binding
