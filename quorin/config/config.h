#pragma once
// The window and page configuration. An application fills the plain record `AppConfig`
// (zero values mean "not set"); `newConfig` merges it into the defaults and returns a `Config`,
// which is the merged record and also implements the contract the renderers read.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/interfaces.h"

namespace quorin::config {

// The framework's default page: an HTML shell with an empty element whose id is "app".
std::string_view DefaultHTML();

// What an application writes, e.g. quorin::config::AppConfig{.Width = 1024, .Title = "Marbleway"}.
struct AppConfig {
  int Width = 0;
  int Height = 0;
  std::string Title = {};
  std::string HTML = {};
  std::string JS = {};
  std::string CSS = {};
  std::string Colour = {};  // a CSS colour text; empty means none is set
  bool Resizable = false;
  int MinWidth = 0;  // -1 means no limit, as for the other three limits
  int MinHeight = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
  bool DisableInspector = false;
  // Exceptions to "only the application's own page reaches the backend": origins such as
  // "https://app.example.com" whose pages may be shown in the window and call the backend, and
  // whose frames get a channel of their own. Empty (the default): none.
  std::vector<std::string> AllowedOrigins = {};
  // A page stuck in a script (an endless loop) is reported to the backend with the event
  // "quorin:page-unresponsive"; with this set, it is also ended after this many milliseconds and
  // loaded again ("quorin:page-restarted" with the reason "unresponsive"). 0 (the default): the
  // window waits for the page.
  int RestartUnresponsivePageAfterMs = 0;
  // The page as a folder of files instead of HTML: the folder's index.html, with its scripts,
  // stylesheets, images, fonts and modules, served under the framework's own scheme as a web
  // server would. AssetDirectory is a folder on disk (debug builds, tests, tools) and wins over
  // Assets, a folder embedded by quorin_embed_assets (&quorin::EmbeddedAssets()). Neither (the
  // default): the page is HTML, as a data address.
  std::string AssetDirectory = {};
  const files::EmbeddedFolder* Assets = nullptr;
  // A page address under the folder that names no file (a route of the page's own history)
  // gets index.html instead of 404.
  bool HistoryFallback = false;
  // Sent with every file of the folder; empty: none.
  std::string ContentSecurityPolicy = {};
  // The page is drawn without the GPU unless this is set: the window starts sooner and its
  // processes take less memory. Set it for pages with WebGL, video or heavy 3D transforms.
  bool HardwareAcceleration = false;
  // A limit in MiB for the page's web process: from a third and a half of it on the engine asks
  // the page to release memory, and once the process is over the limit itself (looked at every
  // 2 s) it is ended and the page loaded again ("quorin:page-restarted" with the reason
  // "memory-limit"). 0 (the default): the engine's own rule, which never ends it. Not applied to
  // a window driven by a WebDriver.
  int WebProcessMemoryLimitMiB = 0;
  // A reverse-DNS name ("org.example.Editor"): only one process of the application runs per
  // desktop session. A second start hands its arguments to the first, which gets them as the
  // event "quorin:second-instance" and comes to the front, and exits with status 0 before it
  // opens a window. Empty (the default): every start runs.
  std::string SingleInstanceID = {};
  // Files dragged onto the window reach the backend and the page as the event
  // "quorin:files-dropped", one path per value; the web view no longer opens a dropped file
  // itself. Off by default.
  bool AcceptDroppedFiles = false;
};

// The merged configuration. Its fields may still be changed (a "prod" build forces
// DisableInspector on) before it is handed to a renderer.
class Config final : public AppConfig, public interfaces::AppConfig {
 public:
  // The defaults: 800 by 600, "My Quorin App", the default page, resizable, no limits.
  Config();

  // Takes the given texts and lists if not empty, the given numbers if not 0, and both switches
  // always.
  // Never fails.
  Error merge(const config::AppConfig& given);

  std::string GetCSS() const override { return CSS; }
  std::string GetColour() const override { return Colour; }
  bool GetDisableInspector() const override { return DisableInspector; }
  // The page as a data URL the web view can load directly; empty when HTML is empty.
  std::string GetHTML() const override;
  int GetHeight() const override { return Height; }
  std::string GetJS() const override { return JS; }
  int GetMaxHeight() const override { return MaxHeight; }
  int GetMaxWidth() const override { return MaxWidth; }
  int GetMinHeight() const override { return MinHeight; }
  int GetMinWidth() const override { return MinWidth; }
  bool GetResizable() const override { return Resizable; }
  bool GetAutomation() const override { return Automation; }
  std::string GetTitle() const override { return Title; }
  int GetWidth() const override { return Width; }
  std::vector<std::string> GetAllowedOrigins() const override { return AllowedOrigins; }
  int GetRestartUnresponsivePageAfterMs() const override { return RestartUnresponsivePageAfterMs; }
  interfaces::PageFolder GetPageFolder() const override {
    return {AssetDirectory, Assets, HistoryFallback, ContentSecurityPolicy};
  }
  bool GetHardwareAcceleration() const override { return HardwareAcceleration; }
  int GetWebProcessMemoryLimitMiB() const override { return WebProcessMemoryLimitMiB; }
  bool GetAcceptDroppedFiles() const override { return AcceptDroppedFiles; }

  std::string GetDevURL() const override { return DevURL; }

  // Set by the App when a WebDriver started it (launch.h); never by an application.
  bool Automation = false;
  // Set by the App of a debug build from QUORIN_DEV_URL (dev_url.h); never by an application.
  std::string DevURL;
};

// The defaults with `given` (if any) merged in.
std::expected<std::unique_ptr<Config>, Error> newConfig(const AppConfig* given = nullptr);

// HTML text as a "data:text/html," URL: query-component percent-encoding with "%20" for spaces
// and literal "=" signs.
std::string HTMLDataURL(std::string_view html);

}  // namespace quorin::config

namespace quorin {

// The folder that quorin_embed_assets put into the program, for AppConfig.Assets; defined by the
// source that helper generates, so only a program that embeds a folder has it.
const files::EmbeddedFolder& EmbeddedAssets();

}  // namespace quorin
