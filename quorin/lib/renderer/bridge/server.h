#pragma once
// Server: the bridge's HTTP server with its one WebSocket endpoint, "/bridge", and the page files
// (GET only, Host checked as for the upgrade). Other paths get 404; requests refused by the
// admission policy get 403; requests on the endpoint that are not a
// valid upgrade get 400 "Could not open websocket connection". Each accepted upgrade is handed to
// the connection handler, on the server's thread; the handler must not block.

#include <cstdint>
#include <functional>
#include <memory>

#include "quorin/lib/core/error.h"
#include "quorin/lib/logger/custom.h"
#include "quorin/lib/renderer/bridge/address.h"
#include "quorin/lib/renderer/bridge/admission.h"
#include "quorin/lib/renderer/bridge/connection.h"
#include "quorin/lib/renderer/bridge/page_files.h"
#include "quorin/lib/files/site.h"

namespace quorin::renderer::bridge {

using ConnectionHandler = std::function<void(std::shared_ptr<Connection>)>;

class Server {
 public:
  virtual ~Server() = default;

  // Binds every endpoint of the address (optional ones only if possible) and admits upgrades by
  // `policy`. Once, before Serve.
  virtual Error Listen(const ListenAddress& address, AdmissionPolicy policy) = 0;

  // The files served besides the endpoint. Before Listen; none by default.
  virtual void SetPageFiles(PageFiles files) = 0;
  // The application's folder of files, served at "/" (GET and HEAD, Host checked as for the
  // upgrade) for any path that is neither a page file nor the endpoint; its HTML pages load the
  // bridge client first. Before Listen; none by default (404).
  virtual void SetSite(std::shared_ptr<const files::Site> site) = 0;

  // Serves on the calling thread until Stop; returns once every connection has ended.
  virtual void Serve() = 0;

  // Any thread; never waits; idempotent, also before Listen. Stops accepting and drops requests
  // still in their HTTP phase. WebSocket connections get a short grace period to finish their
  // close handshake (the sessions start it), then they are dropped.
  virtual void Stop() = 0;

  // The bound port, 0 until Listen has succeeded.
  virtual std::uint16_t Port() const = 0;
};

// `log` is the bridge's logger and must outlive the server.
std::unique_ptr<Server> NewServer(const logger::CustomLogger& log, ConnectionHandler on_connection);

}  // namespace quorin::renderer::bridge
