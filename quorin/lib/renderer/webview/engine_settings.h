#pragma once
// What the engine does for a window that the application did not ask for, turned off, and the
// web process's memory limit. Main thread.
//
// Unless the application asks for hardware acceleration, the page is drawn without the GPU: the
// engine then neither sets up a GPU buffer renderer in this process nor composites on the GPU in
// its web process (and GTK 4 draws the window in software), which starts the window about a
// fifth sooner and keeps its processes some 60 MiB smaller. Pages with WebGL, video or heavy 3D
// transforms want it on, and so do the engine's screenshots (a WebDriver's), which never finish
// for a page drawn without it.

#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {

struct EngineChoices {
  bool hardwareAcceleration = false;
  // Above this many MiB the engine tells the web process to release memory, and ends it when
  // that is not enough (the page then starts again with the reason "memory-limit"); 0: the
  // engine's own rule. Not applied under automation, whose driver needs the default context.
  int webProcessMemoryLimitMiB = 0;
};

// Before the toolkit starts: what the engine reads from the environment at its own start.
void prepareEngine(const EngineChoices& choices);
// A web context for the window's view: null for the default one, else a new reference.
WebKitWebContext* newWebContext(const EngineChoices& choices);
// The view's settings.
void applyEngineChoices(GtkWidget* view, const EngineChoices& choices);

}  // namespace quorin::renderer::webview
