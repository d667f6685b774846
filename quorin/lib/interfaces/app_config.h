#pragma once
// AppConfig: the window configuration as the renderers read it.

#include <string>
#include <vector>

namespace quorin::files {
struct EmbeddedFolder;
}

namespace quorin::interfaces {

// The application's page as a folder of files, served under the framework's own scheme in the
// window and at "/" by the bridge. Neither folder given: the page is the HTML text.
struct PageFolder {
  std::string directory;                            // on disk; wins over the embedded one
  const files::EmbeddedFolder* embedded = nullptr;  // quorin_embed_assets
  bool historyFallback = false;                     // a page address without a file gets index.html
  std::string contentSecurityPolicy;

  bool given() const { return !directory.empty() || embedded != nullptr; }
};

class AppConfig {
 public:
  virtual ~AppConfig() = default;
  virtual std::string GetCSS() const = 0;
  virtual std::string GetColour() const = 0;
  virtual bool GetDisableInspector() const = 0;
  virtual std::string GetHTML() const = 0;
  virtual int GetHeight() const = 0;
  virtual std::string GetJS() const = 0;
  virtual int GetMaxHeight() const = 0;
  virtual int GetMaxWidth() const = 0;
  virtual int GetMinHeight() const = 0;
  virtual int GetMinWidth() const = 0;
  virtual bool GetResizable() const = 0;
  virtual std::string GetTitle() const = 0;
  virtual int GetWidth() const = 0;
  // Origins whose pages may be shown in the main frame and whose frames may reach the backend;
  // none unless the application says so.
  virtual std::vector<std::string> GetAllowedOrigins() const { return {}; }
  // True only when a WebDriver started the process: the window lets the driver control it.
  virtual bool GetAutomation() const { return false; }
  // Milliseconds the page may stay unresponsive before the window ends its web process and loads
  // it again; 0: never.
  virtual int GetRestartUnresponsivePageAfterMs() const { return 0; }
  virtual PageFolder GetPageFolder() const { return {}; }
  // A development server's page (a debug build's QUORIN_DEV_URL) to show instead of the
  // application's own, its origin counting as the application's; empty: the own page.
  virtual std::string GetDevURL() const { return {}; }
  // Whether the page is drawn with the GPU; off unless the application asks.
  virtual bool GetHardwareAcceleration() const { return false; }
  // The web process's memory limit in MiB; 0: the engine's own rule.
  virtual int GetWebProcessMemoryLimitMiB() const { return 0; }
  // True: files dropped onto the window become the event "quorin:files-dropped" instead of being
  // opened by the web view.
  virtual bool GetAcceptDroppedFiles() const { return false; }
};

}  // namespace quorin::interfaces
