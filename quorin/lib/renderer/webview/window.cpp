// The window: the contract over one window's state, on the build's toolkit. A top-level window
// holding a web view, driven by the main loop on the process's main thread; other threads reach
// it only through Dispatch.

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "quorin/lib/renderer/webview/answer_wait.h"
#include "quorin/lib/renderer/webview/app_scheme.h"
#include "quorin/lib/renderer/webview/automation.h"
#include "quorin/lib/renderer/webview/engine_settings.h"
#include "quorin/lib/renderer/webview/gobject_ref.h"
#include "quorin/lib/renderer/webview/main_thread.h"
#include "quorin/lib/renderer/webview/web_view_policy.h"
#include "quorin/lib/renderer/webview/window_state.h"
#include "quorin/lib/renderer/webview/toolkit.h"
#include "quorin/lib/renderer/webview/webview.h"

namespace quorin::renderer::webview {
namespace {

constexpr const char* kBuiltInPage =
    "data:text/html,%3C%21DOCTYPE%20html%3E%0A%3Chtml%20lang=%22en%22%3E%0A%3Chead%3E%3Cmeta%20"
    "charset=%22utf-8%22%3E%3Cmeta%20http-equiv=%22IE=edge%22%20content=%22IE=edge%22%3E%3C%2F"
    "head%3E%0A%3Cbody%3E%3Cdiv%20id=%22app%22%3E%3C%2Fdiv%3E%3Cscript%20type=%22text%2F"
    "javascript%22%3E%3C%2Fscript%3E%3C%2Fbody%3E%0A%3C%2Fhtml%3E";

// Window states live until the process ends (idle sources and late posts may still name them);
// keeping them here keeps them reachable.
void keepForever(WindowState* w) {
  static std::mutex mu;
  static auto* states = new std::vector<WindowState*>;
  std::lock_guard lock(mu);
  states->push_back(w);
}

void onDestroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<WindowState*>(data);
  w->exitRequested = 1;
  // A dialog still open would keep a blocking Dialog iterating after its window has gone.
  endDialogs(w);
  w->topWindow = w->webView = w->content = w->menuBar = nullptr;
}

class Window final : public WebView {
 public:
  explicit Window(WindowState* w) : w_(w), main_thread_(std::this_thread::get_id()) {}

  // Destroying the window on the main thread closes it and drops its unrun work; anywhere else
  // the toolkit must not be touched, so the window simply stays.
  ~Window() override {
    w_->onText = nullptr;
    if (std::this_thread::get_id() != main_thread_) return;
    stopPageLife(w_);
    dropHeldScripts(w_);
    if (w_->topWindow) toolkit::Destroy(w_->topWindow);
    dropPosted(w_);
  }

  std::string Dialog(DialogType type, int flags, const std::string& title,
                     const std::string& argument, const std::string& filter) override {
    // Called on the main thread itself, the only way to wait for the user is to go on
    // iterating here.
    bool answered = false;
    std::string result;
    ShowDialog(type, flags, title, argument, filter, [&](std::string chosen) {
      result = std::move(chosen);
      answered = true;
    });
    while (!answered && !w_->exitRequested) g_main_context_iteration(nullptr, TRUE);
    return result;
  }

  void Dispatch(std::function<void()> f) override { postToMainThread(w_, std::move(f)); }

  void Eval(const std::string& js, std::function<void()> done) override {
    evaluate(w_, {js, false, std::move(done)});
  }

  void Focus() override {
    if (w_->topWindow) gtk_window_present(GTK_WINDOW(w_->topWindow));
  }

  void InjectCSS(const std::string& css, std::function<void()> done) override {
    evaluate(w_, {css, true, std::move(done)});
  }

  bool Loop(bool blocking) override {
    toolkit::Iterate(blocking);
    if (w_->exitRequested == 0) return true;
    // A page stuck in a script would keep its process running after ours has ended.
    if (w_->webView && !w_->reportedResponsive) {
      webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(w_->webView));
    }
    return false;
  }

  void Run() override {
    while (Loop(true)) {
    }
  }

  void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                std::uint8_t alpha) override {
    if (!w_->webView) return;
    // Components are float in GTK 4, double in GTK 3.
    GdkRGBA colour{red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(w_->webView), &colour);
  }

  void SetFullscreen(bool on) override {
    if (!w_->topWindow) return;
    if (on) {
      gtk_window_fullscreen(GTK_WINDOW(w_->topWindow));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(w_->topWindow));
    }
  }

  void SetMaxSize(int width, int height) override {
    w_->maxWidth = width;
    w_->maxHeight = height;
    toolkit::ApplySizeLimits(w_, /*maximumAsked=*/true);
  }

  Error SetMenu(const interfaces::Menu& menu) override {
    if (!w_->topWindow) return Error("the window is gone");
    return toolkit::SetMenuBar(w_, menu);
  }

  void SetMinSize(int width, int height) override {
    w_->minWidth = width;
    w_->minHeight = height;
    toolkit::ApplySizeLimits(w_, /*maximumAsked=*/false);
  }

  void SetTitle(const std::string& title) override {
    if (w_->topWindow) gtk_window_set_title(GTK_WINDOW(w_->topWindow), title.c_str());
  }

  void ShowDialog(DialogType type, int flags, const std::string& title, const std::string& argument,
                  const std::string& filter, std::function<void(std::string)> done) override {
    showDialog(w_, type, flags, title, argument, filter, std::move(done));
  }

  void Terminate() override {
    w_->exitRequested = 1;
    // A dialog waited for on the main thread keeps an iteration going: it ends with the window.
    endDialogs(w_);
  }

 private:
  WindowState* const w_;
  const std::thread::id main_thread_;
};

// Creates, shows and centres the window and starts loading the page; null without a display.
WindowState* createWindow(const WindowSettings& settings) {
  // The developer tools keep the GPU, as they always had it, and so does a WebDriver's session:
  // the engine's automation takes no screenshot of a page drawn without it.
  const EngineChoices engine{
      settings.HardwareAcceleration || settings.DeveloperTools || settings.Automation,
      settings.WebProcessMemoryLimitMiB};
  prepareEngine(engine);
  if (!toolkit::Start()) return nullptr;
  auto* w = new WindowState;
  keepForever(w);
  installAnswerWait();
  w->workQueue = g_async_queue_new();
  w->notice = settings.OnNotice;
  w->onPage = settings.OnPage;
  w->restartUnresponsiveAfterMs = settings.RestartUnresponsiveAfterMs;

  const std::string title = settings.Title.empty() ? "WebView" : settings.Title;
  w->topWindow =
      toolkit::NewTopWindow(title, settings.Width == 0 ? 640 : settings.Width,
                            settings.Height == 0 ? 480 : settings.Height, settings.Resizable);

  const bool folder = settings.Files != nullptr;
  const char* address = folder                     ? kAppAddress
                        : settings.Address.empty() ? kBuiltInPage
                                                   : settings.Address.c_str();
  GObjectRef<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  installChannel(w, manager.get(), address, folder, settings.AllowedOrigins);
  if (!settings.OwnOrigin.empty()) setOwnOrigin(w, settings.OwnOrigin);
  receivePageTexts(w, manager.get());
  GObjectRef<WebKitWebContext> context(newWebContext(engine));
  w->webView = createWebView(manager.get(), settings.Automation, context.get());
  applyEngineChoices(w->webView, engine);
  if (folder) serveAppScheme(w->webView, settings.Files);
  connectPolicy(w);
  connectPageLife(w);  // after the policy, whose load handler tells whether a page is the own
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(w->webView), address);
  w->content = toolkit::Hold(w->topWindow, w->webView);
  w->onMenuItem = settings.OnMenuItem;
  if (settings.OnFilesDropped) {
    w->onFilesDropped = settings.OnFilesDropped;
    toolkit::AcceptDroppedFiles(w);
  }

  if (settings.DeveloperTools) {
    WebKitSettings* s = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(w->webView));
    webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
    webkit_settings_set_enable_developer_extras(s, TRUE);
    webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  } else {
    toolkit::BlockContextMenu(w->webView);
  }
  toolkit::Show(w->topWindow);
  g_signal_connect_data(w->topWindow, "destroy", G_CALLBACK(onDestroy), w, nullptr,
                        GConnectFlags(0));
  return w;
}

}  // namespace

std::expected<std::unique_ptr<WebView>, Error> NewWebview(WindowSettings settings) {
  WindowState* w = createWindow(settings);
  if (!w) return std::unexpected(Error("cannot open a window: no display"));
  auto window = std::make_unique<Window>(w);
  if (settings.OnExternalInvoke) {
    w->onText = [window = window.get(), callback = std::move(settings.OnExternalInvoke)](
                    std::string_view text) { callback(window, std::string(text)); };
  }
  return window;
}

}  // namespace quorin::renderer::webview
