#pragma once
// Launch options: the framework's own arguments, which tools pass to an application and which a
// normal start never carries. They are taken out before the debug command line reads the rest,
// in every build mode.
//
//   --quorin-typescript=<path>  as the only argument: register what the application bound (no
//                               QuorinInit runs, no window opens), write the typed TypeScript
//                               declarations to <path> and exit (status 0, or 1 on failure).
//                               The CMake helper quorin_typescript runs the application so.
//   --automation                started by a WebDriver (WebKitWebDriver passes the arguments of
//                               its `webkitgtk:browserOptions` capability): the window lets the
//                               driver's session control its web view. Only together with
//                               WEBKIT_INSPECTOR_SERVER in the environment, which the driver
//                               sets; without it the argument is dropped with a warning.

#include <string>
#include <vector>

namespace quorin::app {

struct LaunchOptions {
  std::string typedDeclarationsPath;  // empty: not asked for
  bool automation = false;
  bool automationWithoutDriver = false;  // --automation given, but no inspector server set
  std::vector<std::string> rest;         // the arguments left for the application
};

// `args` without the program name; `inspectorServer` is WEBKIT_INSPECTOR_SERVER, or null.
LaunchOptions ReadLaunchOptions(std::vector<std::string> args, const char* inspectorServer);

}  // namespace quorin::app
