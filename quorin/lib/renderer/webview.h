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
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quorin/lib/interfaces/clipboard.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"
#include "quorin/lib/renderer/script_queue.h"

namespace quorin::renderer {

namespace webview {
class WebView;
struct PageEvent;
}  // namespace webview

class WebView final : public interfaces::Renderer,
                      public interfaces::Clipboard,
                      public interfaces::MenuBar,
                      public interfaces::WindowPresenter {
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

  // The desktop's clipboard, through the window's toolkit. Any thread: the work is the main
  // thread's, which runs it in order with the other window work posted before.
  Error SetText(const std::string& text) override;
  std::expected<std::string, Error> Text() override;

  // Any thread. Waits for the main thread, or returns an error once the window has closed.
  Error SetMenu(const interfaces::Menu& menu) override;
  void Present() override;

 private:
  Error evalJS(const std::string& js);
  // A generated script (a call result or an event) whose text cannot break others: it may share
  // an evaluation, so that a burst of results or events costs a few evaluations instead of one
  // each.
  Error evalGenerated(std::string js);
  // Returns once the page has confirmed that the script ran, or with an error once the page it
  // was meant for has been replaced; never on the main thread.
  Error evalJSSync(const std::string& js);
  void injectCSS(std::string css);
  // Main thread: the window's report on the page.
  void onPage(const webview::PageEvent& event);
  // Main thread: the page runtime (and the debugging console) for a new document of the page.
  void injectRuntime();
  // Main thread: a new document replaced the page; what was meant for the old one is dropped and
  // its confirmations will never come.
  void forgetPage();
  // Emits from a task: the main thread must never wait for the event hub.
  void emitLater(std::string name, std::string reason);
  // The reply function handed to the dispatcher with every page message.
  Error callback(const std::string& response);
  void focus();
  // Bindings, stylesheet, script, "quorin:ready"; on a task of its own after "quorin:loaded". Stops
  // when the page it started for is replaced meanwhile.
  void startPage();
  std::string dialog(int type, int flags, const std::string& title, const std::string& filter);
  // Posts window work to the main thread, where it runs whatever the page is doing; dropped when
  // there is no window.
  void post(std::function<void()> f);
  // Posts `start` to the main thread, which gives its answer, at once or later, to the function
  // it is handed; waits for that answer, or for the end of the main loop or `patience` (nothing
  // then; 0: no limit).
  template <typename T>
  std::optional<T> askMainThread(std::function<void(std::function<void(T)>)> start,
                                 std::chrono::milliseconds patience = {});
  bool resizable(const char* refusal) const;

  std::unique_ptr<webview::WebView> window_;
  interfaces::IPCManager* ipc_ = nullptr;
  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::AppConfig* config_ = nullptr;
  interfaces::EventManager* event_manager_ = nullptr;
  // Filled by the binding registry's Start before Run, read after "quorin:loaded": no overlap.
  std::vector<std::string> binding_cache_;
  std::atomic<bool> maximum_size_set_ = false;
  // Every script for the page goes through it. Made with the window, before any other thread
  // adds.
  std::unique_ptr<ScriptQueue> scripts_;
  // Counts the documents of the page; a confirmation of an older one never comes.
  std::atomic<std::uint64_t> page_generation_ = 0;
  struct Confirmation {
    std::mutex mu;
    std::condition_variable arrived;
    bool confirmed = false;
    bool abandoned = false;
  };
  std::mutex confirmations_lock_;
  std::vector<std::weak_ptr<Confirmation>> confirmations_;
  // Set on the main thread when the page kept dying; Run returns it.
  Error gave_up_;
  // The window shows a development server's page (AppConfig::GetDevURL), which has its own script
  // and stylesheet: the application's are not injected, and the page is told when it may start.
  bool dev_server_page_ = false;
  // Ended once the main loop has: work posted then never runs, so nobody may wait for it.
  std::mutex loop_lock_;
  std::condition_variable loop_changed_;
  bool loop_ended_ = false;
  const std::string runtime_js_;
  std::thread::id main_thread_;
};

// A renderer that evaluates the framework's page runtime.
std::unique_ptr<WebView> NewWebView();

}  // namespace quorin::renderer
