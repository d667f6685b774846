/*
 * Lets a test stand in for the application's configuration: it creates the object, assigns the
 * fields it cares about, and passes it on as an AppConfig. The getters read the fields at the time
 * of the call, without a lock, so set them before other threads start reading.
 */
#pragma once
// An application configuration whose every answer is a field a test sets.

#include <string>
#include <vector>

#include "quorin/lib/interfaces/app_config.h"

namespace quorin::testing {

// The virtual functions keep this from being an aggregate, so fields are assigned after
// construction, not with designated initialisers.
struct FakeAppConfig : interfaces::AppConfig {
  // The initialiser belongs to title alone; the other four start empty.
  std::string css, colour, html, js, title = "quorin test";
  bool disableInspector = true, resizable = false, automation = false;
  int width = 400, height = 300, minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
  int restartUnresponsivePageAfterMs = 0;
  std::vector<std::string> allowedOrigins;

  std::string GetCSS() const override { return css; }
  std::string GetColour() const override { return colour; }
  bool GetDisableInspector() const override { return disableInspector; }
  std::string GetHTML() const override { return html; }
  int GetHeight() const override { return height; }
  std::string GetJS() const override { return js; }
  int GetMaxHeight() const override { return maxHeight; }
  int GetMaxWidth() const override { return maxWidth; }
  int GetMinHeight() const override { return minHeight; }
  int GetMinWidth() const override { return minWidth; }
  bool GetResizable() const override { return resizable; }
  std::string GetTitle() const override { return title; }
  int GetWidth() const override { return width; }
  // Returns a copy, so a list already fetched does not follow later edits to the field.
  std::vector<std::string> GetAllowedOrigins() const override { return allowedOrigins; }
  bool GetAutomation() const override { return automation; }
  int GetRestartUnresponsivePageAfterMs() const override { return restartUnresponsivePageAfterMs; }
};

}  // namespace quorin::testing
