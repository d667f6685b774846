#pragma once
// The native window: a top-level desktop window holding a web view, driven by the toolkit's main
// loop on the process's main thread. Other threads reach it only through Dispatch.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/files/site.h"
#include "quorin/lib/interfaces/menu_bar.h"

namespace quorin::renderer::webview {

// Which dialog Dialog shows; any other value shows nothing.
using DialogType = int;
inline constexpr DialogType DialogOpen = 0;     // file chooser to open
inline constexpr DialogType DialogSave = 1;     // file chooser to save
inline constexpr DialogType DialogMessage = 2;  // modal message box

// Dialog flags: bit 0 makes the open chooser pick a folder; bits 1 and 2 give a message box's
// kind (0 there: a message box without kind).
inline constexpr int PickFolder = 1;
inline constexpr int KindInfo = 2;
inline constexpr int KindWarning = 4;
inline constexpr int KindError = 6;

class WebView;

// What happens to the page of the window, as the engine reports it.
struct PageEvent {
  enum class Kind {
    // The application's page has a new document: the first, or one that replaces the page that
    // was there (`reason`: "reloaded", "replaced" after another document took the main frame,
    // or why the web process ended: "crashed", "memory-limit", "terminated", "unresponsive").
    // Scripts given to Eval run in it once it has loaded.
    Started,
    // The engine's web process ended (`reason` as above); the page is loaded again unless it
    // ended too often (GaveUp).
    Ended,
    // The page has stopped answering the engine (a script that never ends), or answers again.
    Unresponsive,
    Responsive,
    // The web process ended for the third time within a minute; the page is not loaded again.
    GaveUp,
  };
  Kind kind = Kind::Started;
  bool first = false;  // Started: the window's first page
  std::string reason;
};

// Receives every text the page posts to its "external" channel. Main thread.
using ExternalInvokeCallbackFunc = std::function<void(WebView* window, const std::string& data)>;

struct WindowSettings {
  std::string Title;    // empty: "WebView"
  std::string Address;  // empty: a built-in blank page
  // The application's folder of files: when given, the window shows its index.html under the
  // framework's own scheme (quorin://app/) instead of Address, and every address of that folder
  // is the application's page.
  std::shared_ptr<const files::Site> Files;
  int Width = 0;   // 0: 640
  int Height = 0;  // 0: 480
  bool Resizable = false;
  // Web inspector, page console on standard output, hardware acceleration; when off, the page's
  // context menu is blocked.
  bool DeveloperTools = false;
  // Lets a WebDriver session control the web view; only when a driver started the process.
  bool Automation = false;
  ExternalInvokeCallbackFunc OnExternalInvoke;  // none: texts are dropped
  // Only the page at Address (and its fragments) stays in the main frame and reaches
  // OnExternalInvoke, from the main frame only. Pages of these origins ("https://host[:port]")
  // may be shown in the main frame too, and their frames get a channel of their own.
  std::vector<std::string> AllowedOrigins;
  // An extra own origin: every page of it counts as the application's page, in the main frame
  // and for messages, as Address does (a development server's, "http://127.0.0.1:5173/..."; any
  // address of it gives the origin). Empty: none.
  std::string OwnOrigin;
  // One line per refusal (refused: true) and per address handed to the desktop's opener. Main
  // thread, except the opener's failures, which come from a task.
  std::function<void(bool refused, const std::string& line)> OnNotice;
  // Every PageEvent, on the main thread.
  std::function<void(const PageEvent& event)> OnPage;
  // Milliseconds the page may stay unresponsive before its web process is ended and the page is
  // loaded again; 0: it waits for ever.
  int RestartUnresponsiveAfterMs = 0;
  // The GPU for drawing the page (engine_settings.h); off unless asked for.
  bool HardwareAcceleration = false;
  // The web process's memory limit in MiB (engine_settings.h); 0: the engine's own rule.
  int WebProcessMemoryLimitMiB = 0;
  // Each activation of a menu item of SetMenu: its ID, and a check item's new state. Main thread.
  std::function<void(const std::string& id, std::optional<bool> checked)> OnMenuItem;
  // Set: files dropped onto the window come here (local paths, in the order dropped) instead of
  // reaching the web view. Main thread.
  std::function<void(std::vector<std::string> paths)> OnFilesDropped;
};

// The window contract. Operations marked "Main thread only." must run on the main thread; other
// threads wrap them in a function and pass it to Dispatch.
class WebView {
 public:
  virtual ~WebView() = default;

  // Main thread only. Blocks (iterating the main loop) until the user answers; returns the chosen
  // path, or "" when cancelled and for message boxes. Other threads use ShowDialog, which waits for
  // nothing on the main thread.
  virtual std::string Dialog(DialogType type, int flags, const std::string& title,
                             const std::string& argument, const std::string& filter) = 0;
  // Any thread. Queues f to run once on the main thread, after every function queued before it;
  // f never runs inside this call, also on the main thread.
  virtual void Dispatch(std::function<void()> f) = 0;
  // Main thread only; never waits. Hands the script to the engine once the application's page
  // has loaded (until then it is held), after every script and stylesheet given before. `done`,
  // if given, runs on the main thread once the engine has finished the script (its value and
  // errors are dropped) or once it never will: the document it was meant for is gone, the web
  // process ended, or the window is gone.
  virtual void Eval(const std::string& js, std::function<void()> done) = 0;
  // Main thread only.
  virtual void Focus() = 0;
  // Main thread only. Appends a style element holding the stylesheet; in order with Eval, and
  // like it never waits.
  virtual void InjectCSS(const std::string& css, std::function<void()> done) = 0;
  // Main thread only. One main-loop iteration; true while the loop is to continue.
  virtual bool Loop(bool blocking) = 0;
  // Main thread only. Iterates until the window is closed or Terminate is called.
  virtual void Run() = 0;
  // Main thread only.
  virtual void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        std::uint8_t alpha) = 0;
  virtual void SetFullscreen(bool on) = 0;
  virtual void SetMaxSize(int width, int height) = 0;
  // Main thread only. Replaces the menu bar above the page (an empty menu removes it); on an
  // error the bar stays as it was. Activations go to OnMenuItem.
  virtual Error SetMenu(const interfaces::Menu& menu) = 0;
  virtual void SetMinSize(int width, int height) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Main thread only. Shows the dialog and returns at once; `done` gets what Dialog would return,
  // on the main thread, once the user has answered (or the window ended it).
  virtual void ShowDialog(DialogType type, int flags, const std::string& title,
                          const std::string& argument, const std::string& filter,
                          std::function<void(std::string)> done) = 0;
  // Main thread only. Makes Loop return false once the current iteration returns; open dialogs end
  // as if cancelled.
  virtual void Terminate() = 0;
};

// Main thread only. Creates and shows the window and starts loading the page, which loads once the
// loop runs. Fails with "cannot open a window: no display" when the toolkit cannot start.
std::expected<std::unique_ptr<WebView>, Error> NewWebview(WindowSettings settings);

}  // namespace quorin::renderer::webview
