#pragma once
// The contracts through which quorin's components meet. Operations are in slot order
// (alphabetical). Components hold one another through these, never through implementations.

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorin/lib/core/error.h"
#include "quorin/lib/core/value.h"
#include "quorin/lib/messages/messages.h"

namespace quorin::binding {
class Bindable;  // a described function, object or other value handed to Bind
}

namespace quorin::interfaces {

// Delivers one serialised response text to the page. Called from any task.
using CallbackFunc = std::function<Error(const std::string& response)>;

// Any value, passed unchanged from the application to the registry and on to bound objects' init
// methods; in practice a runtime::Runtime*.
using Runtime = std::any;

// An event listener: receives the event's data values as its arguments.
using EventCallback = std::function<void(const List& data)>;

// The outcome of one call: a result (absent when the callable returned none) or an error.
struct CallResult {
  std::optional<Value> result;
  Error error;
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
};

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

class BindingManager {
 public:
  virtual ~BindingManager() = default;
  // Only records the object; checked at Start.
  virtual void Bind(std::shared_ptr<const binding::Bindable> object) = 0;
  // Any task; calls may overlap.
  virtual CallResult ProcessCall(const messages::CallData& call) = 0;
  virtual void Shutdown() = 0;
  virtual Error Start(Renderer* renderer, Runtime runtime) = 0;
};

class IPCManager {
 public:
  virtual ~IPCManager() = default;
  virtual void BindRenderer(Renderer* renderer) = 0;
  // Parses and queues one page message (may wait while the queue is full). For a call, `callback`
  // is later invoked at most once, from another task, with the serialised response.
  virtual void Dispatch(const std::string& message, CallbackFunc callback) = 0;
  // Returns after the worker has stopped.
  virtual void Shutdown() = 0;
  virtual void Start(EventManager* events, BindingManager* bindings) = 0;
};

class EventManager {
 public:
  virtual ~EventManager() = default;
  // Any task; may wait while the queue is full.
  virtual void Emit(const std::string& name, List data = {}) = 0;
  virtual void On(const std::string& name, EventCallback callback) = 0;
  // count 0 means every event.
  virtual void OnMultiple(const std::string& name, EventCallback callback, std::size_t count) = 0;
  virtual void Once(const std::string& name, EventCallback callback) = 0;
  // Queues the record unchanged; may wait while the queue is full.
  virtual void PushEvent(std::shared_ptr<messages::EventData> event) = 0;
  // Returns after the worker has stopped.
  virtual void Shutdown() = 0;
  virtual void Start(Renderer* renderer) = 0;
};

}  // namespace quorin::interfaces
