/*
 * Drives one page window: builds it from the application's settings, loads the script runtime into
 * each document and carries bindings, call results and events to the page. Page scripts go through
 * one ScriptQueue, which keeps their order, while window calls are posted to the main loop.
 * Initialise comes first, on the thread that then calls Run, because that thread is recorded as
 * the main one. A new document gets the runtime in onPage; its "quorin:loaded" event starts
 * startPage, which adds the bindings, styles and user script and announces "quorin:ready". When a
 * page is lost, forgetPage raises a generation count and releases whoever waits for it.
 */
#include "quorin/lib/renderer/webview.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <random>
#include <utility>

#include "quorin/assets/assets.h"
#include "quorin/lib/core/json.h"
#include "quorin/lib/core/task.h"
#include "quorin/lib/core/wait_group.h"
#include "quorin/lib/core/value.h"
#include "quorin/lib/renderer/colour.h"
#include "quorin/lib/renderer/page_scripts.h"
#include "quorin/lib/renderer/webview/clipboard.h"
#include "quorin/lib/renderer/webview/webview.h"
#include "quorin/lib/renderer/window_size.h"

#ifndef QUORIN_FIREBUG
// A build that defines nothing gets the empty text, which leaves the switch off; a defined value
// has to be a string literal to initialise the constant below.
#define QUORIN_FIREBUG ""
#endif

namespace quorin::renderer {
namespace {

// Non-empty turns on the page's debugging console before the runtime runs.
constexpr std::string_view FirebugSwitch = QUORIN_FIREBUG;

// 0 to 9998 from one process-wide generator.
int syncNumber() {
  // Drawing a number changes the generator's state, and evalJSSync may run in several tasks at
  // once, so each draw is made under the lock.
  static std::mutex mu;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard lock(mu);
  return std::uniform_int_distribution<int>(0, 9998)(generator);
}

}  // namespace

WebView::WebView(std::string_view runtimeJS)
    : log_(logger::NewCustomLogger("WebView")), runtime_js_(runtimeJS) {}

WebView::~WebView() = default;

std::unique_ptr<WebView> NewWebView() { return std::make_unique<WebView>(assets::RuntimeJS()); }

// The managers and config are stored first because the window's handlers use them. If the window
// cannot be made, window_ and scripts_ stay empty, and post and the eval methods then do nothing.
Error WebView::Initialise(interfaces::AppConfig* config, interfaces::IPCManager* ipc,
                          interfaces::EventManager* events) {
  event_manager_ = events;
  ipc_ = ipc;
  ipc_->BindRenderer(this);
  config_ = config;
  // dialog, SetText, Text and SetMenu compare against this to choose between acting directly and
  // posting to the loop. A wrong thread here would make the main thread wait for itself.
  main_thread_ = std::this_thread::get_id();

  const int minWidth = config->GetMinWidth(), minHeight = config->GetMinHeight();
  const int maxWidth = config->GetMaxWidth(), maxHeight = config->GetMaxHeight();
  const WindowSize size =
      clampSize(config->GetWidth(), config->GetHeight(), minWidth, minHeight, maxWidth, maxHeight);

  webview::WindowSettings settings;
  settings.Title = config->GetTitle();
  settings.Address = config->GetHTML();
  if (const interfaces::PageFolder folder = config->GetPageFolder(); folder.given()) {
    settings.Files = files::NewSite(folder.directory, folder.embedded,
                                    {folder.historyFallback, folder.contentSecurityPolicy});
    log_->Infof("Showing the application's folder of files (%s)",
                folder.directory.empty() ? "embedded" : folder.directory.c_str());
  }
  settings.Width = size.width;
  settings.Height = size.height;
  settings.Resizable = config->GetResizable();
  settings.DeveloperTools = !config->GetDisableInspector();
  settings.Automation = config->GetAutomation();
  settings.OnExternalInvoke = [this](webview::WebView*, const std::string& data) {
    ipc_->Dispatch(data, [this](const std::string& response) { return callback(response); });
  };
  settings.AllowedOrigins = config->GetAllowedOrigins();
  // Handled after the folder so that the server's address wins when both are given.
  // dev_server_page_ also makes startPage stop after the bindings.
  if (auto dev = config->GetDevURL(); !dev.empty()) {
    // The development server's page brings its own script and stylesheet.
    settings.Address = dev;
    settings.OwnOrigin = dev;
    settings.Files = nullptr;  // the server's page, not the folder's
    dev_server_page_ = true;
  }
  settings.OnNotice = [log = log_](bool refused, const std::string& line) {
    if (refused) {
      log->Warn(line);
    } else {
      log->Info(line);
    }
  };
  settings.OnPage = [this](const webview::PageEvent& event) { onPage(event); };
  settings.RestartUnresponsiveAfterMs = config->GetRestartUnresponsivePageAfterMs();
  settings.HardwareAcceleration = config->GetHardwareAcceleration();
  settings.WebProcessMemoryLimitMiB = config->GetWebProcessMemoryLimitMiB();
  // Emitted from tasks: the main thread must never wait for the event hub.
  settings.OnMenuItem = [events = event_manager_](const std::string& id,
                                                  std::optional<bool> checked) {
    // The data is the item's id alone, or the id and its state when the item has one: a ticked
    // item "wrap" gives "wrap", true.
    List data{Value(id)};
    if (checked) data.emplace_back(*checked);
    Go([events, data = std::move(data)] { events->Emit("quorin:menu", data); });
  };
  if (config->GetAcceptDroppedFiles()) {
    settings.OnFilesDropped = [events = event_manager_](std::vector<std::string> paths) {
      List data;
      for (auto& path : paths) data.emplace_back(std::move(path));
      Go([events, data = std::move(data)] { events->Emit("quorin:files-dropped", data); });
    };
  }
  auto window = webview::NewWebview(std::move(settings));
  if (!window) return window.error();
  window_ = std::move(*window);
  // Made only once window_ is set, since both functions use it unchecked. Each passes `done` on to
  // the window, and the queue counts an evaluation as in the engine until that is called.
  scripts_ = std::make_unique<ScriptQueue>(
      [this](std::function<void()> f) { window_->Dispatch(std::move(f)); },
      [this](const std::string& text, bool stylesheet, std::function<void()> done) {
        if (stylesheet) {
          window_->InjectCSS(text, std::move(done));
        } else {
          window_->Eval(text, std::move(done));
        }
      });
  // Has to precede the first script: the queue lets this thread go past its byte budget instead of
  // blocking it, as only this thread can make room.
  scripts_->SetMainThread(main_thread_);
  scripts_->OnFirstDrop([log = log_] {
    log->Warn("The page does not respond: what is sent to it past the queue's bound is dropped");
  });

  // Twice, through the guards, so that each limit is applied knowing the other.
  for (int pass = 0; pass < 2; ++pass) {
    if (size.minimumSet) SetMinSize(minWidth, minHeight);
    if (size.maximumSet) SetMaxSize(maxWidth, maxHeight);
  }
  // The window already exists here, yet a colour that does not parse still makes Initialise fail.
  if (auto colour = config->GetColour(); !colour.empty()) {
    if (auto err = SetColour(colour)) return err;
  }
  log_->Info("Initialised");
  return {};
}

// Blocks until the main loop ends, then frees the tasks that still wait for it. The loaded handler
// starts a task because startPage waits for scripts that only the main thread can hand to the
// engine.
Error WebView::Run() {
  log_->Info("Running...");
  // Subscribed before the loop runs, so the runtime's "quorin:loaded" cannot be missed. The
  // runtime itself goes into each new document of the page as it comes (onPage).
  event_manager_->On("quorin:loaded", [this](const List&) { Go([this] { startPage(); }); });
  if (window_) window_->Run();
  {
    // Waiters in askMainThread test this flag under the same lock, so none can see it false and
    // then sleep through the notification below.
    std::lock_guard lock(loop_lock_);
    loop_ended_ = true;
  }
  loop_changed_.notify_all();
  // Nothing more reaches the page; callers waiting for room in the queue go on.
  if (scripts_) scripts_->Close();
  // Holds an error only if onPage gave up on the page; otherwise it is empty, which means a normal
  // end.
  return gave_up_;
}

// The debugging flag goes in ahead of the runtime, which reads it at its start. Both are added as
// scripts that run alone, so the queue keeps that order.
void WebView::injectRuntime() {
  if (!FirebugSwitch.empty()) {
    log_->Debug("Injecting Firebug");
    evalJS("window.usefirebug=true;");
  }
  if (log_->DebugEnabled()) log_->DebugFields("Injecting quorin JS runtime", {{"js", runtime_js_}});
  evalJS(runtime_js_);
}

void WebView::onPage(const webview::PageEvent& event) {
  using Kind = webview::PageEvent::Kind;
  switch (event.kind) {
    case Kind::Started:
      // A new document clears the verdict on the old one: tasks that find the queue full wait
      // again instead of having their scripts dropped.
      scripts_->SetPageStuck(false);
      if (!event.first) {
        // Must come before anything is added for the new page, because it empties the queue and
        // would take the runtime with it.
        forgetPage();
        log_->Warnf("The page started again (%s): loading the runtime and the application again",
                    event.reason.c_str());
        // The new page's stores ask the backend for its values instead of sending their first.
        evalJS("window.quorinPageStartedAgain=true;");
      }
      injectRuntime();
      if (!event.first) emitLater("quorin:page-restarted", event.reason);
      break;
    case Kind::Ended:
      log_->Warnf("The page's web process ended (%s): loading the page again",
                  event.reason.c_str());
      // Releases blocked callers now instead of when the next document comes. The Started event
      // that follows forgets once more, which only raises the generation again.
      forgetPage();
      break;
    case Kind::Unresponsive:
      log_->Warn("The page does not respond");
      scripts_->SetPageStuck(true);
      emitLater("quorin:page-unresponsive", "");
      break;
    case Kind::Responsive:
      log_->Info("The page responds again");
      scripts_->SetPageStuck(false);
      emitLater("quorin:page-responsive", "");
      break;
    case Kind::GaveUp:
      // Stored before Terminate, so that Run finds it when the loop has ended and returns it to
      // its caller.
      gave_up_ =
          Errorf("The page's web process ended 3 times within a minute (last: %s): giving up",
                 event.reason.c_str());
      log_->Error(gave_up_.message());
      forgetPage();
      window_->Terminate();
      break;
  }
}

// Cuts off everything tied to the current page: startPage sees the new generation, waiting scripts
// are dropped, and each evalJSSync still waiting returns an error.
void WebView::forgetPage() {
  ++page_generation_;
  if (scripts_) scripts_->Drop();
  std::vector<std::weak_ptr<Confirmation>> waiting;
  {
    std::lock_guard lock(confirmations_lock_);
    // Taken out under the lock and notified outside it. The weak pointers leave ownership to the
    // waiter and its listener, so an entry both have let go of is skipped.
    waiting.swap(confirmations_);
  }
  for (auto& weak : waiting) {
    if (auto confirmation = weak.lock()) {
      {
        std::lock_guard lock(confirmation->mu);
        confirmation->abandoned = true;
      }
      confirmation->arrived.notify_all();
    }
  }
}

// Emits from a task, so the caller, onPage, does not wait for the event hub. An empty reason sends
// the event without data; otherwise the reason is its single value.
void WebView::emitLater(std::string name, std::string reason) {
  Go([events = event_manager_, name = std::move(name), reason = std::move(reason)] {
    if (reason.empty()) {
      events->Emit(name);
    } else {
      events->Emit(name, List{Value(reason)});
    }
  });
}

// Runs in a task of its own for each page that reports itself loaded. Every wait in it can end
// because the page was replaced, and then it returns without "quorin:ready", leaving that to the
// run started by the newer page.
void WebView::startPage() {
  const std::uint64_t generation = page_generation_;
  // If this run began at generation 3 and the page is then forgotten, the count is 4 and the run
  // stops at its next check.
  auto replaced = [&] { return page_generation_ != generation; };
  for (const auto& script : binding_cache_) {
    if (replaced() || evalJSSync(script)) return;
  }
  if (replaced()) return;
  if (dev_server_page_) {  // it brings its own script and styles
    event_manager_->Emit("quorin:ready");
    return;
  }
  if (auto css = config_->GetCSS(); !css.empty()) {
    log_->DebugFields("Inject User CSS", {{"css", excerpt(css)}});
    // Not waited for: the queue hands the stylesheet to the engine before the user script added
    // below.
    injectCSS(std::move(css));
  } else if (!config_->GetPageFolder().given()) {  // a folder of files brings its own styles
    std::string_view defaultCSS = assets::DefaultCSS();
    // Half a megabyte: the line is only built when it is written.
    if (log_->DebugEnabled()) {
      log_->Debug("Injecting Default Quorin CSS: " + std::string(defaultCSS));
    }
    injectCSS(std::string(defaultCSS));
  }
  if (auto js = config_->GetJS(); !js.empty()) {
    if (replaced()) return;
    log_->DebugFields("Inject User JS", {{"js", excerpt(js)}});
    if (evalJSSync(js)) return;
  }
  if (replaced()) return;
  event_manager_->Emit("quorin:ready");
}

// Without a window f is dropped, which is why the functions passed in may use window_ unchecked.
void WebView::post(std::function<void()> f) {
  if (window_) window_->Dispatch(std::move(f));
}

// Starts a request on the main thread and blocks the calling task until it is answered, the loop
// ends or patience runs out; zero or less sets no time limit. Never call it on the main thread,
// which would wait for itself.
template <typename T>
std::optional<T> WebView::askMainThread(std::function<void(std::function<void(T)>)> start,
                                        std::chrono::milliseconds patience) {
  struct Answer {
    std::optional<T> value;
  };
  // Shared with the posted functions, so an answer that comes after the caller gave up still has
  // somewhere to go.
  auto answer = std::make_shared<Answer>();
  post([this, start = std::move(start), answer] {
    start([this, answer](T value) {
      {
        std::lock_guard lock(loop_lock_);
        answer->value = std::move(value);
      }
      loop_changed_.notify_all();
    });
  });
  std::unique_lock lock(loop_lock_);
  const auto answered = [&] { return answer->value.has_value() || loop_ended_; };
  if (patience.count() > 0) {
    loop_changed_.wait_for(lock, patience, answered);
  } else {
    loop_changed_.wait(lock, answered);
  }
  // Empty when time ran out or the loop ended first. Moved out while the lock is held, since a
  // late answer may be written at that moment.
  return std::move(answer->value);
}

// Success means the script was queued, not that it ran. Off the main thread the call may block
// while the queue is full.
Error WebView::evalJS(const std::string& js) {
  if (log_->DebugEnabled()) log_->DebugFields("Eval", {{"js", excerpt(js)}});
  if (scripts_) scripts_->Add(js);
  return {};
}

// Only for texts that passed batchableResponse or batchableEventName, because the script may be
// joined with others into one evaluation.
Error WebView::evalGenerated(std::string js) {
  if (log_->DebugEnabled()) log_->DebugFields("Eval", {{"js", excerpt(js)}});
  if (scripts_) scripts_->AddBatchable(std::move(js));
  return {};
}

// Sends the script under a fresh id and blocks until an event of that name arrives or forgetPage
// abandons the wait. Never call it on the main thread, which has to hand the script over.
Error WebView::evalJSSync(const std::string& js) {
  std::string escaped = escapeJS(js);
  if (log_->DebugEnabled()) log_->DebugFields("EvalSync", {{"js", excerpt(js)}});
  std::string id =
      Sprintf("syncjs:%lld:%d", static_cast<long long>(std::time(nullptr)), syncNumber());

  // The listener stays subscribed for the rest of the run; only its first delivery counts.
  auto confirmation = std::make_shared<Confirmation>();
  {
    // Registered before the script is queued, so that a page lost at any point after that finds
    // this wait and ends it.
    std::lock_guard lock(confirmations_lock_);
    std::erase_if(confirmations_, [](const auto& weak) { return weak.expired(); });
    confirmations_.push_back(confirmation);
  }
  log_->Debug("SyncJS: sending with ID = " + id);
  event_manager_->On(id, [log = log_, id, confirmation](const List&) {
    log->Debug("SyncJS: Got callback ID = " + id);
    {
      std::lock_guard lock(confirmation->mu);
      confirmation->confirmed = true;
    }
    confirmation->arrived.notify_all();
  });
  // Subscribed before adding, so the confirmation cannot be missed. The escaped copy goes with
  // the script: nothing of it is kept through the wait.
  if (scripts_) scripts_->Add(addScriptScript(escaped, id));
  std::string().swap(escaped);
  std::unique_lock lock(confirmation->mu);
  confirmation->arrived.wait(lock,
                             [&] { return confirmation->confirmed || confirmation->abandoned; });
  // A confirmation wins over abandonment: if both came before this task woke, the script did run
  // and the result is success.
  if (!confirmation->confirmed) return Error("the page was replaced before the script ran");
  return {};
}

void WebView::injectCSS(std::string css) {
  if (scripts_) scripts_->AddStylesheet(std::move(css));
}

Error WebView::callback(const std::string& response) {
  if (!batchableResponse(response)) return evalJS(callbackScript(response));
  return evalGenerated(callbackScript(response));
}

// Only stored here. startPage runs the whole list for each page that loads, so a restarted page
// gets its bindings again.
Error WebView::NewBinding(const std::string& name) {
  binding_cache_.push_back(bindingScript(name));
  return {};
}

Error WebView::NotifyEvent(const messages::EventData* event) {
  if (!event) {
    Error err("Sent nil event to renderer.WebView");
    log_->Error(err.message());
    return err;
  }
  // Data is encoded twice, so that the page receives JSON text inside a string: the list 1, 2
  // becomes [1,2] and then "[1,2]" with its quotes. Null data is sent as an empty list.
  std::string data = "[]";
  if (!event->Data.is_null()) {
    auto encoded = json::Write(event->Data);
    if (!encoded) {
      log_->Errorf("Cannot unmarshall JSON data in event: %s ", encoded.error().message().c_str());
      return encoded.error();
    }
    data = std::move(*encoded);
  }
  // The name is escaped too: a quote, backslash or line break in it must not break the script.
  std::string script = notifyScript(event->Name, json::Quote(data));
  if (!batchableEventName(event->Name)) return evalJS(script);
  return evalGenerated(std::move(script));
}

// Parsed on the calling thread so that a bad colour is reported at once; only the window call is
// posted.
Error WebView::SetColour(const std::string& colour) {
  auto rgba = ParseColour(colour);
  if (!rgba) return rgba.error();
  post([this, c = *rgba] { window_->SetColor(c.red, c.green, c.blue, c.alpha); });
  return {};
}

// An empty result stands for no window, nothing chosen or an ended loop alike. There is no time
// limit, as the user may take as long as they like.
std::string WebView::dialog(int type, int flags, const std::string& title,
                            const std::string& filter) {
  if (!window_) return "";
  std::string result;
  if (std::this_thread::get_id() == main_thread_) {
    // Waiting here for the main thread would never end.
    result = window_->Dialog(type, flags, title, "", filter);
  } else {
    // The main thread shows the dialog and goes on; this task waits for the answer. After the
    // main loop has ended no dialog shows and none answers: nothing is chosen.
    auto chosen = askMainThread<std::string>(
        [this, type, flags, title, filter](std::function<void(std::string)> give) {
          window_->ShowDialog(type, flags, title, "", filter, std::move(give));
        });
    if (!chosen) return "";
    result = std::move(*chosen);
  }
  focus();
  return result;
}

std::string WebView::SelectFile(const std::string& title, const std::string& filter) {
  return dialog(webview::DialogOpen, 0, title, filter);
}

std::string WebView::SelectDirectory() {
  return dialog(webview::DialogOpen, webview::PickFolder, "Select Directory", "");
}

std::string WebView::SelectSaveFile(const std::string& title, const std::string& filter) {
  return dialog(webview::DialogSave, 0, title, filter);
}

// Also false while no config is set, that is, before Initialise. Each refusal is logged with the
// caller's text.
bool WebView::resizable(const char* refusal) const {
  if (config_ && config_->GetResizable()) return true;
  log_->Warn(refusal);
  return false;
}

void WebView::SetMinSize(int width, int height) {
  if (!resizable("Cannot call SetMinSize() - App.Resizable = false")) return;
  post([this, width, height] { window_->SetMinSize(width, height); });
}

void WebView::SetMaxSize(int width, int height) {
  if (!resizable("Cannot call SetMaxSize() - App.Resizable = false")) return;
  // Set at once on the calling thread, so a Fullscreen call right after this one is refused even
  // if the window has not applied the limit yet.
  maximum_size_set_ = true;
  post([this, width, height] { window_->SetMaxSize(width, height); });
}

void WebView::Fullscreen() {
  if (!resizable("Cannot call Fullscreen() - App.Resizable = false")) return;
  if (maximum_size_set_) {
    log_->Warn("Cannot call Fullscreen() - Maximum size of window set");
    return;
  }
  post([this] { window_->SetFullscreen(true); });
}

void WebView::UnFullscreen() {
  if (!resizable("Cannot call UnFullscreen() - App.Resizable = false")) return;
  post([this] { window_->SetFullscreen(false); });
}

void WebView::SetTitle(const std::string& title) {
  post([this, title] { window_->SetTitle(title); });
}

void WebView::Close() {
  post([this] { window_->Terminate(); });
}

void WebView::focus() {
  post([this] { window_->Focus(); });
}

namespace {
// The owner of the clipboard may be another program that never answers.
constexpr std::chrono::seconds kClipboardPatience{5};
}  // namespace

// Off the main thread this returns before the clipboard is set, so success then means only that
// the request was posted; the text is copied for it.
Error WebView::SetText(const std::string& text) {
  if (!window_) return Error("the clipboard needs the window, and there is none");
  if (std::this_thread::get_id() == main_thread_) {
    webview::SetClipboardText(text);
  } else {
    post([text] { webview::SetClipboardText(text); });
  }
  return {};
}

std::expected<std::string, Error> WebView::Text() {
  if (!window_) return std::unexpected(Error("the clipboard needs the window, and there is none"));
  if (std::this_thread::get_id() == main_thread_) {
    return webview::ReadClipboardTextHere(kClipboardPatience);
  }
  // The answer may never come: the window closed before the read ran, or the owner is silent.
  auto text = askMainThread<std::expected<std::string, Error>>(
      [](std::function<void(std::expected<std::string, Error>)> give) {
        webview::ReadClipboardText(std::move(give));
      },
      kClipboardPatience);
  // The outer optional is empty when no answer came within the five seconds or the loop ended; a
  // read that answered with an error carries it in the inner value.
  if (!text) return std::unexpected(Error("the clipboard's owner did not answer"));
  return std::move(*text);
}

Error WebView::SetMenu(const interfaces::Menu& menu) {
  if (!window_) return Error("there is no window");
  if (std::this_thread::get_id() == main_thread_) return window_->SetMenu(menu);
  // The menu is copied because this task may return, when the loop ends, before the posted
  // function has run.
  auto err = askMainThread<Error>(
      [this, menu](const std::function<void(Error)>& give) { give(window_->SetMenu(menu)); });
  // No value means the loop ended before the menu was set; a value that is an empty Error means it
  // was set.
  if (!err) return Error("the window has closed");
  return *err;
}

void WebView::Present() { focus(); }

}  // namespace quorin::renderer
