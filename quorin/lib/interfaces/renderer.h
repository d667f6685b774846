#pragma once
// Renderer: the front-end host, the web-view renderer or the development bridge.

#include <string>

#include "quorin/lib/interfaces/app_config.h"
#include "quorin/lib/interfaces/types.h"

namespace quorin::interfaces {

class IPCManager;
class EventManager;

// The front-end host: the web-view renderer or the development bridge.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Any thread; returns without waiting; makes Run end.
  virtual void Close() = 0;
  virtual void Fullscreen() = 0;
  // Main thread. Keeps the three and registers itself with the dispatcher.
  virtual Error Initialise(AppConfig* config, IPCManager* ipc, EventManager* events) = 0;
  virtual Error NewBinding(const std::string& name) = 0;
  // Called by the event hub's worker for every event, in order.
  virtual Error NotifyEvent(const messages::EventData* event) = 0;
  // Main thread: runs the main loop until it ends.
  virtual Error Run() = 0;
  virtual std::string SelectDirectory() = 0;
  virtual std::string SelectFile(const std::string& title, const std::string& filter) = 0;
  virtual std::string SelectSaveFile(const std::string& title, const std::string& filter) = 0;
  virtual Error SetColour(const std::string& colour) = 0;
  virtual void SetMaxSize(int width, int height) = 0;
  virtual void SetMinSize(int width, int height) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void UnFullscreen() = 0;
};

}  // namespace quorin::interfaces
