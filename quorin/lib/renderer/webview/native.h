#pragma once
// The native layer: the functions that call the toolkit and the web engine. The window layer calls
// exactly one of them per operation; the record behind a handle stays opaque here. Main thread
// only, except nativeDispatch.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorin/lib/renderer/webview/webview.h"

namespace quorin::renderer::webview {

struct NativeWindow;

struct NativeSettings {
  std::string address;  // empty: the built-in page
  std::string title;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool resizable = false;
  bool developerTools = false;
  // Origins whose pages may be shown in the main frame, and whose frames get a channel.
  std::vector<std::string> allowedOrigins;
  // Log lines of the page policy: refused (warning) or not (info). Any thread.
  std::function<void(bool refused, const std::string& line)> notice;
  bool automation = false;  // see automation.h
  std::function<void(const PageEvent&)> onPage;
  int restartUnresponsiveAfterMs = 0;
};

// A script, or a stylesheet, for the page; `done` (if any) runs once it has run or never will.
struct PageScript {
  std::string text;
  bool stylesheet = false;
  std::function<void()> done;
};

// Creates, shows and centres the window and starts loading the page; nullptr when the toolkit
// cannot start (no display).
NativeWindow* nativeCreate(const NativeSettings& settings);
// Destroys the widgets and returns the indices of posted work that will now never run. The record
// itself stays valid (and inert) until the process ends.
std::vector<std::uintptr_t> nativeDestroy(NativeWindow* w);

bool nativeLoop(NativeWindow* w, bool blocking);
void nativeTerminate(NativeWindow* w);
void nativeSetTitle(NativeWindow* w, const char* title);
void nativeSetColor(NativeWindow* w, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
void nativeFocus(NativeWindow* w);
void nativeSetFullscreen(NativeWindow* w, bool on);
void nativeSetMinSize(NativeWindow* w, std::int32_t width, std::int32_t height);
void nativeSetMaxSize(NativeWindow* w, std::int32_t width, std::int32_t height);
// Starts the script once the application's page has loaded, after those given before; never
// waits. The engine runs scripts in the order they were started.
void nativeEval(NativeWindow* w, PageScript script);
// Fills result (room bytes, at least 1) with the chosen path, or leaves it empty.
void nativeDialog(NativeWindow* w, int type, int flags, const char* title, const char* argument,
                  char* result, std::size_t room, const char* filter);

// Any thread. Queues the index for runDispatched on the main thread.
void nativeDispatch(NativeWindow* w, std::uintptr_t token);

}  // namespace quorin::renderer::webview
