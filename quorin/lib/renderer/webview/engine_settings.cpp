#include "quorin/lib/renderer/webview/engine_settings.h"

#include "quorin/lib/core/own_environment.h"

namespace quorin::renderer::webview {
namespace {

constexpr double kMemoryLookSeconds = 2.0;

}  // namespace

void prepareEngine(const EngineChoices& choices) {
  if (choices.hardwareAcceleration) return;
  // The engine's buffer renderer loads and starts the GPU driver in this process (some 40 ms and
  // 5 MiB) before the first frame; without it the page is shared as plain memory. The engine
  // reads only the environment for this, once. Set before any other thread could read the
  // environment, never over a value the user gave, and not passed on to programs the opener starts.
  SetOwnEnvironment("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
#if QUORIN_WEBKIT_API >= 60
  // GTK 4 draws its windows on the GPU by default, which loads the GPU driver here too (some
  // 70 MiB). The window holds nothing but the view, whose page comes as plain memory: the
  // toolkit's software renderer draws it as well.
  SetOwnEnvironment("GSK_RENDERER", "cairo");
#endif
}

WebKitWebContext* newWebContext(const EngineChoices& choices) {
  if (choices.webProcessMemoryLimitMiB <= 0) return nullptr;
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(
      pressure, static_cast<guint>(choices.webProcessMemoryLimitMiB));
  // The engine's own settings never end the process, whatever it takes, and look every 30 s: a
  // limit the application sets ends it once it is over the limit itself (after the engine's
  // requests to release memory, at half and a third of it), looked at every few seconds. Only a
  // window with a limit pays for the looking.
  webkit_memory_pressure_settings_set_kill_threshold(pressure, 1.0);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kMemoryLookSeconds);
  auto* context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  return context;
}

void applyEngineChoices(GtkWidget* view, const EngineChoices& choices) {
  if (choices.hardwareAcceleration) return;
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace quorin::renderer::webview
