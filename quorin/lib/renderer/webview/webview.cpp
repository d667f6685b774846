// The window layer: the window contract over one native record. Each operation but Run calls one
// native function; texts reach the native layer as NUL-terminated copies.

#include "quorin/lib/renderer/webview/webview.h"

#include <thread>
#include <utility>
#include <vector>

#include "quorin/lib/renderer/webview/native.h"
#include "quorin/lib/renderer/webview/registry.h"

namespace quorin::renderer::webview {
namespace {

// The size includes the terminating NUL, so a chosen path can have at most 4095 bytes.
constexpr std::size_t kDialogResultSize = 4096;

class Webview final : public WebView {
 public:
  explicit Webview(NativeWindow* w) : w_(w), mainThread_(std::this_thread::get_id()) {}

  // Destroying the window on the main thread closes it and drops its unrun work; anywhere else
  // the toolkit must not be touched, so the window simply stays.
  ~Webview() override {
    // The registry was given a raw pointer to this object, so its entry goes first and on
    // whichever thread this runs, even when the native window itself stays.
    unregisterExternalCallback(w_);
    if (std::this_thread::get_id() == mainThread_) discardWork(nativeDestroy(w_));
  }

  std::string Dialog(DialogType type, int flags, const std::string& title,
                     const std::string& argument, const std::string& filter) override {
    std::vector<char> result(kDialogResultSize, '\0');
    nativeDialog(w_, type, flags, title.c_str(), argument.c_str(), result.data(), result.size(),
                 filter.c_str());
    // The copy ends at the first NUL. The buffer starts zeroed, so a dialog that writes nothing
    // gives "".
    return std::string(result.data());
  }

  // The function itself moves into the registry; the native layer carries only what registerWork
  // returns for it.
  void Dispatch(std::function<void()> f) override { nativeDispatch(w_, registerWork(std::move(f))); }

  void Eval(const std::string& js, std::function<void()> done) override {
    nativeEval(w_, {js, false, std::move(done)});
  }

  void Exit() override {}
  void Focus() override { nativeFocus(w_); }
  void InjectCSS(const std::string& css, std::function<void()> done) override {
    // Takes the same native call as Eval; the true marks the text as a stylesheet instead of a
    // script.
    nativeEval(w_, {css, true, std::move(done)});
  }
  bool Loop(bool blocking) override { return nativeLoop(w_, blocking); }

  void Run() override {
    // The body is empty because Loop does the work; passing true lets each iteration wait for
    // events instead of spinning.
    while (Loop(true)) {
    }
  }

  void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                std::uint8_t alpha) override {
    nativeSetColor(w_, red, green, blue, alpha);
  }
  void SetFullscreen(bool on) override { nativeSetFullscreen(w_, on); }
  void SetMaxSize(int width, int height) override { nativeSetMaxSize(w_, width, height); }
  void SetMinSize(int width, int height) override { nativeSetMinSize(w_, width, height); }
  void SetTitle(const std::string& title) override { nativeSetTitle(w_, title.c_str()); }
  void Terminate() override { nativeTerminate(w_); }

 private:
  NativeWindow* const w_;
  // The constructing thread counts as the main thread, so NewWebview must be called there for the
  // destructor to close the window.
  const std::thread::id mainThread_;
};

}  // namespace

std::expected<std::unique_ptr<WebView>, Error> NewWebview(WindowSettings settings) {
  NativeSettings native;
  native.title = settings.Title.empty() ? "WebView" : settings.Title;
  native.address = settings.Address;
  // Only an exact 0 takes the default, each dimension on its own: 0 by 600 opens as 640 by 600,
  // and a negative value passes through unchanged.
  native.width = settings.Width == 0 ? 640 : settings.Width;
  native.height = settings.Height == 0 ? 480 : settings.Height;
  native.resizable = settings.Resizable;
  native.developerTools = settings.DeveloperTools;
  native.allowedOrigins = settings.AllowedOrigins;
  native.notice = std::move(settings.OnNotice);
  native.automation = settings.Automation;
  native.onPage = std::move(settings.OnPage);
  native.restartUnresponsiveAfterMs = settings.RestartUnresponsiveAfterMs;
  NativeWindow* handle = nativeCreate(native);
  // Returning before a Webview exists means its methods and destructor never meet a null handle.
  if (!handle) return std::unexpected(Error("cannot open a window: no display"));
  auto window = std::make_unique<Webview>(handle);
  // This has to follow make_unique, since the registry needs the object's address, which stays the
  // same when the unique_ptr is returned.
  registerExternalCallback(handle, window.get(), std::move(settings.OnExternalInvoke));
  return window;
}

}  // namespace quorin::renderer::webview
