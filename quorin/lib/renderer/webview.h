#pragma once
// The web-view renderer: shows the page in the native window, connects the page's message channel
// to the dispatcher, brings the page up in order (runtime, bindings, stylesheet, script,
// "quorin:ready") and carries call results, events, dialogs and window operations over to the
// window's main thread.
//
// Initialise and Run belong to the main thread; every other operation only posts work there and
// may be called from any task. evalJSSync and the dialogs wait for the main thread, so they must
// not run on it (dialogs called there run inline).

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"
#include "quorin/lib/renderer/script_batcher.h"

namespace quorin::renderer {

namespace webview {
class WebView;
}

class WebView final : public interfaces::Renderer {
 public:
  // `runtimeJS` is the page runtime script that Run evaluates first in the page.
  explicit WebView(std::string_view runtimeJS);
  ~WebView() override;

  void Close() override;
  void Fullscreen() override;
  Error Initialise(interfaces::AppConfig* config, interfaces::IPCManager* ipc,
                   interfaces::EventManager* events) override;
  Error NewBinding(const std::string& name) override;
  Error NotifyEvent(const messages::EventData* event) override;
  Error Run() override;
  std::string SelectDirectory() override;
  std::string SelectFile(const std::string& title, const std::string& filter) override;
  std::string SelectSaveFile(const std::string& title, const std::string& filter) override;
  Error SetColour(const std::string& colour) override;
  void SetMaxSize(int width, int height) override;
  void SetMinSize(int width, int height) override;
  void SetTitle(const std::string& title) override;
  void UnFullscreen() override;

  // Calls Exit of the window, which does nothing.
  void Exit();

 private:
  Error evalJS(const std::string& js);
  // A generated script (a call result or an event) whose text cannot break others: handed to the
  // batcher, so that a burst of results or events costs a few evaluations instead of one each.
  Error evalGenerated(std::string js);
  // Returns once the page has confirmed that the script ran; never on the main thread.
  Error evalJSSync(const std::string& js);
  void injectCSS(std::string css);
  // The reply function handed to the dispatcher with every page message.
  Error callback(const std::string& response);
  void focus();
  // Bindings, stylesheet, script, "quorin:ready"; on a task of its own after "quorin:loaded".
  void startPage();
  std::string dialog(int type, int flags, const std::string& title, const std::string& filter);
  // Posts f to the main thread, after every script handed over before it; dropped when there is
  // no window.
  void post(std::function<void()> f);
  bool resizable(const char* refusal) const;

  std::unique_ptr<webview::WebView> window_;
  interfaces::IPCManager* ipc_ = nullptr;
  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::AppConfig* config_ = nullptr;
  interfaces::EventManager* eventManager_ = nullptr;
  // Filled by the binding registry's Start before Run, read after "quorin:loaded": no overlap.
  std::vector<std::string> bindingCache_;
  std::atomic<bool> maximumSizeSet_ = false;
  // Every post to the window goes through it. Made with the window, before any other thread
  // posts.
  std::unique_ptr<ScriptBatcher> batcher_;
  const std::string runtimeJS_;
  std::thread::id mainThread_;
};

// A renderer that evaluates the framework's page runtime.
std::unique_ptr<WebView> NewWebView();

}  // namespace quorin::renderer
