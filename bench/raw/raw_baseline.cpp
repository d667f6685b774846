// The raw baseline: the least a GTK/WebKit program does to serve the benchmark workloads over the
// framework's transport, without the framework. Page to native: JSON messages through the script
// message handler "external". Native to page: evaluated scripts, hex-encoded JSON into
// window.quorin._.Callback for answers and JSON text into window.quorin._.Notify for events.
// Everything runs on the main thread and no evaluation is waited for: this is the transport's own
// limit, which the framework's figures are divided by.
//
//   raw_baseline W1        (under a display; prints one "result {...}" line)
//
// RAW_EVAL_MODE picks how scripts go down, to measure delivery mechanisms in isolation:
//   "nowait" (default) evaluates each script at once; "wait" starts the next evaluation only when
//   the previous one has completed (the cost of waiting for each); "batch" waits too, but joins
//   every script queued meanwhile into one evaluation, each in its own try/catch; "reply" answers
//   each call through the message's own reply (a message handler with a reply, WebKitGTK 2.40 and
//   later), so that no script is evaluated for an answer.

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#if QUORIN_WEBKIT_API >= 60
#include <webkit/webkit.h>
#else
#include <webkit2/webkit2.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "bench/common/report.h"
#include "bench/common/workloads.h"

namespace bench::embedded {
std::string_view RawStubJS();
std::string_view DefaultPageHTML();  // the framework's default page, the file itself
}  // namespace bench::embedded

namespace {

using nlohmann::json;

enum class EvalMode { NoWait, Wait, Batch, Reply };

struct Harness {
  WebKitWebView* view = nullptr;
  EvalMode mode = EvalMode::NoWait;
  std::deque<std::string> queued;  // scripts waiting for the evaluation in flight (wait, batch)
  bool inFlight = false;
  std::string script;
  bool started = false;
  std::optional<double> readyEpochMs;
  int status = 0;
  GMainLoop* loop = nullptr;
  WebKitScriptMessageReply* reply = nullptr;  // the message being handled, in "reply" mode
  JSCContext* replyContext = nullptr;
};

// The main loop, the same on GTK 3 and GTK 4.
void Quit(Harness* h) { g_main_loop_quit(h->loop); }

// The framework's default page, loaded as the framework loads a page: by a data address. The
// engine sends the page's address along with every message the page posts, so a page loaded any
// other way would make each message cheaper than it is for the framework.
std::string PageAddress() {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string address = "data:text/html,";
  for (const char c : bench::embedded::DefaultPageHTML()) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        std::string_view("-_.~=").find(c) != std::string_view::npos) {
      address += c;
    } else {
      address += '%';
      address += kDigits[b >> 4];
      address += kDigits[b & 15];
    }
  }
  return address;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.resize(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 15];
  }
  return out;
}

void StartNext(Harness* h);

void OnEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
  auto* h = static_cast<Harness*>(data);
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    g_object_unref(value);
  }
  h->inFlight = false;
  StartNext(h);
}

void StartNext(Harness* h) {
  if (h->inFlight || h->queued.empty()) return;
  std::string script;
  if (h->mode == EvalMode::Wait) {
    script = std::move(h->queued.front());
    h->queued.pop_front();
  } else {
    for (auto& one : h->queued) script += "try{" + one + "}catch(e){}\n";
    h->queued.clear();
  }
  h->inFlight = true;
  webkit_web_view_evaluate_javascript(h->view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, OnEvaluated, h);
}

void Evaluate(Harness* h, const std::string& script) {
  if (h->mode == EvalMode::NoWait) {
    webkit_web_view_evaluate_javascript(h->view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  h->queued.push_back(script);
  StartNext(h);
}

void Answer(Harness* h, const std::string& id, const json& data, const std::string& error = {}) {
  json response = {{"callbackid", id}};
  if (!error.empty()) response["error"] = error;
  if (!data.is_null()) response["data"] = data;
  if (h->reply != nullptr) {
    JSCValue* value = jsc_value_new_string(h->replyContext, Hex(response.dump()).c_str());
    webkit_script_message_reply_return_value(h->reply, value);
    g_object_unref(value);
    h->reply = nullptr;
    return;
  }
  Evaluate(h, "window.quorin._.Callback('" + Hex(response.dump()) + "');");
}

void Call(Harness* h, const std::string& id, const std::string& name, const json& args) {
  if (name == "main.basic") {
    bench::NoteCall();
    Answer(h, id, "Hello World!");
  } else if (name == "main.echo" && args.size() == 1) {
    Answer(h, id, args[0]);
  } else if (name == "main.Bench.Emit" && args.size() == 1 && args[0].is_number()) {
    const long n = args[0].get<long>();
    for (long i = 0; i < n; ++i) {
      const std::string data = json::array({i}).dump();
      Evaluate(h, "window.quorin._.Notify('bench:tick'," + json(data).dump() + ")");
    }
    Answer(h, id, nullptr);
  } else if (name == "main.Bench.Mark") {
    bench::MarkCPU();
    Answer(h, id, bench::IdleMs());
  } else if (name == "main.Bench.Report" && args.size() == 1 && args[0].is_string()) {
    bench::PrintResult(args[0].get<std::string>(), h->readyEpochMs);
    Quit(h);
  } else {
    Answer(h, id, nullptr, "unknown call " + name);
  }
}

#if QUORIN_WEBKIT_API >= 60
void OnMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
#else
void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
#endif
  auto* h = static_cast<Harness*>(data);
  char* text = jsc_value_to_string(value);
  const json message = json::parse(text, nullptr, false);
  g_free(text);
  if (!message.is_object() || message.value("type", "") != "call") return;
  const json& payload = message.value("payload", json::object());
  const json args = json::parse(payload.value("data", "[]"), nullptr, false);
  Call(h, message.value("callbackID", ""), payload.value("bindingName", ""),
       args.is_array() ? args : json::array());
}

gboolean OnMessageWithReply(WebKitUserContentManager* manager, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* h = static_cast<Harness*>(data);
  h->reply = reply;
  h->replyContext = jsc_value_get_context(value);
#if QUORIN_WEBKIT_API >= 60
  OnMessage(manager, value, data);
#else
  // The same reading as OnMessage, which takes the older result type on this API.
  char* text = jsc_value_to_string(value);
  const json message = json::parse(text, nullptr, false);
  g_free(text);
  (void)manager;
  if (message.is_object() && message.value("type", "") == "call") {
    const json& payload = message.value("payload", json::object());
    const json args = json::parse(payload.value("data", "[]"), nullptr, false);
    Call(h, message.value("callbackID", ""), payload.value("bindingName", ""),
         args.is_array() ? args : json::array());
  }
#endif
  h->reply = nullptr;  // not answered (the report): the engine replies undefined
  return TRUE;
}

void OnScriptDone(GObject* view, GAsyncResult* result, gpointer data) {
  auto* h = static_cast<Harness*>(data);
  GError* error = nullptr;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  if (error != nullptr) {
    std::fprintf(stderr, "raw_baseline: workload script failed: %s\n", error->message);
    g_error_free(error);
  }
  h->readyEpochMs = bench::EpochMs();
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* h = static_cast<Harness*>(data);
  if (event != WEBKIT_LOAD_FINISHED || h->started) return;
  h->started = true;
  webkit_web_view_evaluate_javascript(view, h->script.c_str(),
                                      static_cast<gssize>(h->script.size()), nullptr, nullptr,
                                      nullptr, OnScriptDone, h);
}

gboolean OnTimeout(gpointer data) {
  auto* h = static_cast<Harness*>(data);
  std::printf("result {\"error\":\"timed out\"}\n");
  std::fflush(stdout);
  h->status = 1;
  Quit(h);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  const auto workload = bench::WorkloadScript(argc > 1 ? argv[1] : "");
  if (!workload) {
    std::fprintf(stderr, "usage: raw_baseline W1|W2|W3|W4|W5|W6|W7|I1\n");
    return 2;
  }
  if (std::string_view(argv[1]) == "W1") bench::RecordCallTimes();
#if QUORIN_WEBKIT_API >= 60
  const bool display = gtk_init_check();
#else
  const bool display = gtk_init_check(&argc, &argv);
#endif
  if (!display) {
    std::fprintf(stderr, "raw_baseline: cannot open a display\n");
    return 2;
  }
  Harness h;
  if (const char* mode = std::getenv("RAW_EVAL_MODE")) {
    if (std::string_view(mode) == "wait") h.mode = EvalMode::Wait;
    if (std::string_view(mode) == "batch") h.mode = EvalMode::Batch;
    if (std::string_view(mode) == "reply") h.mode = EvalMode::Reply;
  }
  // Ends in undefined: the workload's own last value is a promise, which the engine cannot hand
  // back, and would fail the evaluation after the fact.
  h.script = std::string(h.mode == EvalMode::Reply ? "window.rawReply = true;\n" : "") +
             std::string(bench::embedded::RawStubJS()) + "\n" + *workload + "\nvoid 0;\n";

  h.loop = g_main_loop_new(nullptr, FALSE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (h.mode == EvalMode::Reply) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "external",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::external",
                     G_CALLBACK(OnMessageWithReply), &h);
  } else {
#if QUORIN_WEBKIT_API >= 60
    webkit_user_content_manager_register_script_message_handler(content, "external", nullptr);
#else
    webkit_user_content_manager_register_script_message_handler(content, "external");
#endif
    g_signal_connect(content, "script-message-received::external", G_CALLBACK(OnMessage), &h);
  }
#if QUORIN_WEBKIT_API >= 60
  GtkWidget* window = gtk_window_new();
#else
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
#endif
  gtk_widget_set_size_request(window, 1024, 768);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  h.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_signal_connect(h.view, "load-changed", G_CALLBACK(OnLoadChanged), &h);
  // W7: the front-end of files from its folder (BENCH_FOLDER), the least a program does to show
  // one: file:// with the module scripts of that folder allowed.
  std::string address = PageAddress();
  if (std::string_view(argv[1]) == "W7") {
    const char* folder = std::getenv("BENCH_FOLDER");
    if (folder == nullptr) {
      std::fprintf(stderr, "raw_baseline: W7 needs BENCH_FOLDER\n");
      return 2;
    }
    gchar* absolute = g_canonicalize_filename(folder, nullptr);  // the folder may be relative
    address = std::string("file://") + absolute + "/index.html";
    g_free(absolute);
    webkit_settings_set_allow_file_access_from_file_urls(webkit_web_view_get_settings(h.view),
                                                         TRUE);
  }
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), h.loop);
#if QUORIN_WEBKIT_API >= 60
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(h.view));
  webkit_web_view_load_uri(h.view, address.c_str());
  gtk_window_present(GTK_WINDOW(window));
#else
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(h.view));
  webkit_web_view_load_uri(h.view, address.c_str());
  gtk_widget_show_all(window);
#endif
  g_timeout_add_seconds(180, OnTimeout, &h);
  g_main_loop_run(h.loop);
  return h.status;
}
