#pragma once
// Bridge: the renderer of bridge builds. Instead of a window it serves a WebSocket endpoint,
// ws://127.0.0.1:34115/bridge, to which a page opened in an ordinary browser connects; from then on
// page and backend talk as they would in the window. Several pages may be connected at once:
// events reach all of them, a call's result only the page that made the call.
//
// It listens on loopback unless QUORIN_BRIDGE_ADDRESS says otherwise (":34115" for every
// interface, "0.0.0.0:34115", "127.0.0.1:9000", "[::1]:34115"; port 0 picks a free one), and
// admits only pages of this machine (QUORIN_BRIDGE_ORIGINS, comma-separated, admits more origins).
// What each page may make it hold, and for how long, is set in limits.h.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorin/lib/core/wait_group.h"
#include "quorin/lib/interfaces/interfaces.h"
#include "quorin/lib/logger/custom.h"
#include "quorin/lib/renderer/bridge/limits.h"

namespace quorin::renderer::bridge {

class Connection;
class Server;
class session;

class Bridge final : public interfaces::Renderer {
 public:
  Bridge();
  ~Bridge() override;

  // Any thread; never waits. Shuts every session down (each sends a close frame) and stops the
  // server, which makes Run return.
  void Close() override;
  void Fullscreen() override;
  Error Initialise(interfaces::AppConfig* config, interfaces::IPCManager* ipc,
                   interfaces::EventManager* events) override;
  Error NewBinding(const std::string& name) override;
  // Sends the event to every session as an "n" message.
  Error NotifyEvent(const messages::EventData* event) override;
  // Serves until Close; returns no error then, once every session has ended.
  Error Run() override;
  std::string SelectDirectory() override;
  std::string SelectFile(const std::string& title, const std::string& filter) override;
  std::string SelectSaveFile(const std::string& title, const std::string& filter) override;
  Error SetColour(const std::string& colour) override;
  void SetMaxSize(int width, int height) override;
  void SetMinSize(int width, int height) override;
  void SetTitle(const std::string& title) override;
  void UnFullscreen() override;

  // The port the server listens on; 0 until it does. Any thread.
  std::uint16_t Port() const;

 private:
  void startSession(std::shared_ptr<Connection> conn);
  void removeSession(const std::shared_ptr<session>& ended);
  void spawn(std::function<void()> task);

  std::shared_ptr<logger::CustomLogger> log_;
  interfaces::IPCManager* ipc_manager_ = nullptr;
  interfaces::AppConfig* app_config_ = nullptr;
  interfaces::EventManager* event_manager_ = nullptr;
  std::vector<std::string> binding_cache_;  // written before Run only
  SessionLimits limits_;                    // read by Run, before the server starts
  WaitGroup tasks_;                         // the sessions' readers and writers
  std::unique_ptr<Server> server_;
  std::mutex lock_;  // guards sessions_ and closing_
  bool closing_ = false;
  std::unordered_map<std::string, std::shared_ptr<session>> sessions_;
};

}  // namespace quorin::renderer::bridge
