#pragma once
// App: creates, owns, starts and stops every component of a quorin application.
//
//   int main() {
//     auto app = quorin::app::CreateApp({.Width = 1024, .Height = 768, .Title = "Marbleway"});
//     app->Bind(quorin::binding::Function<&basic>());
//     return app->Run() ? 1 : 0;
//   }

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "quorin/config/config.h"
#include "quorin/lib/binding/bind.h"
#include "quorin/lib/binding/declared_names.h"
#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"

namespace quorin::cmd {
class Cli;
}
namespace quorin::runtime {
struct Runtime;
}

namespace quorin::app {

class SingleInstance;

// "prod", "bridge" or anything else (a debug build). Each executable defines it at build time
// (CMake: quorin_build_mode(TARGET exe MODE prod)).
extern const std::string_view BuildMode;

// The components an App is made of. CreateApp builds the real ones; tests may hand in fakes.
struct Components {
  std::unique_ptr<interfaces::Renderer> renderer;
  std::unique_ptr<interfaces::IPCManager> ipc;
  std::unique_ptr<interfaces::BindingManager> bindingManager;
  std::unique_ptr<interfaces::EventManager> eventManager;
  // Makes the renderer used in bridge builds.
  std::function<std::unique_ptr<interfaces::Renderer>()> newBridge;
};

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Hands a function, an object pointer (with QUORIN_METHODS) or anything else to the binding
  // registry, which checks it at start. Call between CreateApp and Run.
  // Declarations of events and stores (binding::Event, binding::Store) type the page's
  // listeners and stores in the typed declarations, and bind nothing.
  template <typename T>
  void Bind(T&& object) {
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, binding::DeclaredName>) {
      declare(std::forward<T>(object));
    } else {
      binding_manager_->Bind(binding::Describe(std::forward<T>(object)));
    }
  }

  // Runs the application until its window has closed. A start that fails (a binding error, no
  // display, a component that cannot start) is logged at error level and returned, in every
  // build; the entry should then return non-zero. In debug and bridge builds the command line
  // comes first: `-help` shows the help and returns no error without starting; a command-line
  // error ends the process with status 2 once the command line has said why.
  Error Run();

  // The merged configuration and the log level that start applies.
  const config::Config& Config() const { return *config_; }
  const std::string& LogLevel() const { return log_level_; }

 private:
  friend std::unique_ptr<App> NewApp(const config::AppConfig*, Components, std::string_view);
  App(Components components, std::string_view build_mode);

  Error start();
  void shutdown();
  void declare(binding::DeclaredName declared);
  // Debug builds: QUORIN_DEV_URL, if set and acceptable, replaces the page (dev_url.h).
  void useDevServer();
  // Takes the framework's launch arguments (launch.h) out of the process's arguments; writes
  // the typed declarations and exits when asked to.
  void applyLaunchOptions();
  std::unique_ptr<cmd::Cli> setupCli();
  // With a SingleInstanceID: false when another process runs the application and has taken this
  // start's arguments.
  std::expected<bool, Error> claimSingleInstance();
  // Serves the page's calls of the runtime services it reaches (".quorin.Menu.Set").
  void servePageServices();

  // Fields in the order the framework documents them.
  std::unique_ptr<config::Config> config_;
  std::unique_ptr<cmd::Cli> cli_;
  std::unique_ptr<interfaces::Renderer> renderer_;
  std::string log_level_ = "debug";
  std::unique_ptr<interfaces::IPCManager> ipc_;
  std::shared_ptr<logger::CustomLogger> log_;
  std::unique_ptr<interfaces::BindingManager> binding_manager_;
  std::unique_ptr<interfaces::EventManager> event_manager_;
  std::unique_ptr<runtime::Runtime> runtime_;
  // Held while the application owns its SingleInstanceID.
  std::unique_ptr<SingleInstance> single_instance_;

  std::string build_mode_;
  // Set when start begins: an error that the command line returns before it is the command line's.
  bool start_attempted_ = false;
  std::function<std::unique_ptr<interfaces::Renderer>()> new_bridge_;
};

// Creates an App with the real components. Only the first configuration is used; with none, the
// defaults apply.
std::unique_ptr<App> CreateApp();
std::unique_ptr<App> CreateApp(const config::AppConfig& config);
template <typename... More>
requires(std::is_same_v<std::remove_cvref_t<More>, config::AppConfig>&&...)
    std::unique_ptr<App> CreateApp(const config::AppConfig& config, const More&...) {
  return CreateApp(config);
}

// Creates an App from the given components and build mode (tests and embedders).
std::unique_ptr<App> NewApp(const config::AppConfig* config, Components components,
                            std::string_view build_mode);

}  // namespace quorin::app
