// The bridge's network side up to the WebSocket handshake; the only file that includes the
// network library.
//
// One io thread (the caller of Serve) accepts, reads the HTTP requests, answers them or completes
// the upgrade. From then on the socket belongs to a SocketConnection, which the session's tasks
// drive directly; the io thread only keeps count of the connections, so that Stop can give them
// their grace period and Serve can return once the last has ended.

#include "quorin/lib/renderer/bridge/server.h"

#include "quorin/lib/renderer/bridge/page_client.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "quorin/lib/renderer/bridge/socket_connection.h"

namespace quorin::renderer::bridge {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::string_view kEndpointPath = "/bridge";
constexpr auto kRequestTimeout = 10s;  // for the HTTP request before any upgrade
constexpr auto kCloseGrace = 2s;       // for close handshakes once the server stops
constexpr std::size_t kMaxRequestBody = 64 * 1024;

std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

std::string AddressText(const tcp::endpoint& endpoint) {
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  const std::string port = std::to_string(endpoint.port());
  return address.is_v6() ? "[" + address.to_string() + "]:" + port
                         : address.to_string() + ":" + port;
}

class ServerImpl;

// One accepted socket until its request has been answered or its upgrade completed.
class HttpPeer final : public std::enable_shared_from_this<HttpPeer> {
 public:
  HttpPeer(ServerImpl* server, tcp::socket socket, std::string remote)
      : server_(server),
        ws_(std::move(socket)),
        socket_(ws_.next_layer()),
        timer_(socket_.get_executor()),
        remote_(std::move(remote)) {
    parser_.body_limit(kMaxRequestBody);
  }

  void Start();
  void Abort() {
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
      beast::error_code ec;
      self->socket_.close(ec);
      self->timer_.cancel();
    });
  }

 private:
  void OnRequest(beast::error_code ec);
  void Respond(http::status status, std::string body,
               std::string_view content_type = "text/plain; charset=utf-8");
  void ServeFile(const http::request<http::string_body>& request, const PageFile& file);
  void ServeSite(const http::request<http::string_body>& request, const files::Site& site);
  bool HostAdmitted(const http::request<http::string_body>& request);
  void Upgrade(http::request<http::string_body> request);
  void OnUpgraded(beast::error_code ec);

  ServerImpl* const server_;
  websocket::stream<tcp::socket> ws_;  // for the opening handshake only
  tcp::socket& socket_;
  asio::steady_timer timer_;
  const std::string remote_;
  beast::flat_buffer buffer_;
  http::request_parser<http::string_body> parser_;
  http::response<http::string_body> response_;
};

class ServerImpl final : public Server {
 public:
  ServerImpl(const logger::CustomLogger& log, ConnectionHandler on_connection)
      : log_(log),
        on_connection_(std::move(on_connection)),
        io_(std::make_shared<asio::io_context>()),
        guard_(asio::make_work_guard(*io_)),
        grace_(*io_) {}

  ~ServerImpl() override {
    // Handlers still queued (Serve never ran) refer to this object; drop them first.
    for (auto& acceptor : acceptors_) {
      beast::error_code ec;
      acceptor->close(ec);
    }
  }

  Error Listen(const ListenAddress& address, AdmissionPolicy policy) override {
    policy_ = std::move(policy);
    std::uint16_t port = address.port;
    for (const auto& endpoint : address.endpoints) {
      beast::error_code ec;
      const auto ip = asio::ip::make_address(endpoint.ip, ec);
      auto acceptor = std::make_unique<tcp::acceptor>(*io_);
      const tcp::endpoint where(ip, port);
      if (!ec) acceptor->open(where.protocol(), ec);
      if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
      if (!ec && ip.is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
      if (!ec) acceptor->bind(where, ec);
      if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
      if (ec) {
        const std::string shown = ip.is_v6() ? "[" + endpoint.ip + "]" : endpoint.ip;
        if (endpoint.required) {
          return Errorf("listen tcp %s:%u: %s", shown.c_str(), static_cast<unsigned>(port),
                        ec.message().c_str());
        }
        log_.Debugf("Not listening on %s:%u: %s", shown.c_str(), static_cast<unsigned>(port),
                    ec.message().c_str());
        continue;
      }
      if (port == 0) port = acceptor->local_endpoint().port();
      acceptors_.push_back(std::move(acceptor));
    }
    for (auto& acceptor : acceptors_) Accept(acceptor.get());
    port_ = port;
    return {};
  }

  void Serve() override {
    io_->run();
    // Nothing runs any more: end what is left directly.
    auto left = std::move(connections_);
    for (const auto& [raw, connection] : left) connection->Finish("the server has stopped");
  }

  void Stop() override {
    if (stop_requested_.exchange(true)) return;
    asio::post(*io_, [this] { BeginStop(); });
  }

  void SetPageFiles(PageFiles files) override { files_ = std::move(files); }
  void SetSite(std::shared_ptr<const files::Site> site) override { site_ = std::move(site); }

  std::uint16_t Port() const override { return port_; }

  // Io thread, from here on.
  const logger::CustomLogger& log() const { return log_; }
  const AdmissionPolicy& policy() const { return policy_; }
  const PageFile* pageFile(std::string_view path) const {
    const auto it = files_.find(std::string(path));
    return it == files_.end() ? nullptr : &it->second;
  }
  const files::Site* site() const { return site_.get(); }
  bool stopping() const { return stopping_; }

  void TrackPeer(const std::shared_ptr<HttpPeer>& peer) { peers_[peer.get()] = peer; }
  void ForgetPeer(HttpPeer* peer) { peers_.erase(peer); }

  // Takes over the socket of a completed upgrade and hands the connection to the sessions.
  void Upgraded(int fd, const std::string& remote, std::string received) {
    auto connection = SocketConnection::New(fd, remote, std::move(received),
                                            [io = io_, this](SocketConnection* ended) {
                                              // Any thread: the table is the io thread's.
                                              asio::post(*io, [this, ended] { Forget(ended); });
                                            });
    connections_[connection.get()] = connection;
    log_.Infof("Connection from frontend accepted [%s].", remote.c_str());
    on_connection_(connection);
  }

 private:
  void Accept(tcp::acceptor* acceptor) {
    acceptor->async_accept(
        asio::make_strand(*io_), [this, acceptor](beast::error_code ec, tcp::socket socket) {
          if (stopping_ || ec == asio::error::operation_aborted) return;
          if (ec) {
            // Out of descriptors or similar: try again shortly rather than spin.
            log_.Debugf("Accept failed: %s", ec.message().c_str());
            auto retry = std::make_shared<asio::steady_timer>(*io_, 100ms);
            retry->async_wait([this, acceptor, retry](beast::error_code wait_ec) {
              if (!wait_ec && !stopping_) Accept(acceptor);
            });
            return;
          }
          beast::error_code endpoint_ec;
          const auto remote = socket.remote_endpoint(endpoint_ec);
          if (!endpoint_ec) {
            auto peer = std::make_shared<HttpPeer>(this, std::move(socket), AddressText(remote));
            TrackPeer(peer);
            peer->Start();
          }
          Accept(acceptor);
        });
  }

  void BeginStop() {
    stopping_ = true;
    for (auto& acceptor : acceptors_) {
      beast::error_code ec;
      acceptor->close(ec);
    }
    for (auto& [raw, weak] : peers_) {
      if (auto peer = weak.lock()) peer->Abort();
    }
    if (connections_.empty()) {
      FinishStop();
      return;
    }
    // The sessions are sending close frames; give the pages a moment to answer.
    grace_.expires_after(kCloseGrace);
    grace_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      auto left = connections_;
      for (const auto& [raw, connection] : left) connection->Finish("the server has stopped");
    });
  }

  // A connection has ended (posted by its Finish). The key is only compared: the table's own
  // reference keeps the connection, and so its address, until this erases it.
  void Forget(SocketConnection* connection) {
    connections_.erase(connection);
    if (stopping_ && connections_.empty()) FinishStop();
  }

  void FinishStop() {
    if (stopped_) return;
    stopped_ = true;
    grace_.cancel();
    guard_.reset();
  }

  const logger::CustomLogger& log_;
  const ConnectionHandler on_connection_;
  std::shared_ptr<asio::io_context> io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::steady_timer grace_;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors_;
  AdmissionPolicy policy_;
  PageFiles files_;
  std::shared_ptr<const files::Site> site_;
  std::atomic<std::uint16_t> port_{0};
  std::atomic<bool> stop_requested_{false};

  // Io thread only.
  bool stopping_ = false;
  bool stopped_ = false;
  std::unordered_map<HttpPeer*, std::weak_ptr<HttpPeer>> peers_;
  std::unordered_map<SocketConnection*, std::shared_ptr<SocketConnection>> connections_;
};

void HttpPeer::Start() {
  timer_.expires_after(kRequestTimeout);
  timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) {
      beast::error_code close_ec;
      self->socket_.close(close_ec);
    }
  });
  http::async_read(
      socket_, buffer_, parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
}

bool IsValidUpgrade(const http::request<http::string_body>& request) {
  return websocket::is_upgrade(request) && !request[http::field::sec_websocket_key].empty() &&
         request[http::field::sec_websocket_version] == "13";
}

void HttpPeer::OnRequest(beast::error_code ec) {
  timer_.cancel();
  if (ec || server_->stopping()) {
    server_->ForgetPeer(this);
    beast::error_code close_ec;
    socket_.close(close_ec);
    return;
  }
  http::request<http::string_body> request = parser_.release();

  std::string_view target = View(request.target());
  target = target.substr(0, target.find('?'));
  if (const PageFile* file = server_->pageFile(target)) {
    ServeFile(request, *file);
    return;
  }
  if (target != kEndpointPath) {
    if (const files::Site* site = server_->site()) {
      ServeSite(request, *site);
      return;
    }
    Respond(http::status::not_found, "404 page not found\n");
    return;
  }

  std::vector<std::string_view> origins;
  std::vector<std::string_view> hosts;
  for (const auto& field : request) {
    if (field.name() == http::field::origin) origins.push_back(View(field.value()));
    if (field.name() == http::field::host) hosts.push_back(View(field.value()));
  }
  const std::string refusal = CheckUpgradeHeaders(origins, hosts, server_->policy());
  if (!refusal.empty()) {
    server_->log().Warnf("Refused connection from %s: %s", remote_.c_str(), refusal.c_str());
    Respond(http::status::forbidden, "Forbidden\n");
    return;
  }

  if (!IsValidUpgrade(request)) {
    Respond(http::status::bad_request, "Could not open websocket connection");
    return;
  }

  Upgrade(std::move(request));
}

// Until the handshake is done the peer stays known to the server, so that Stop can abort it.
void HttpPeer::Upgrade(http::request<http::string_body> request) {
  websocket::stream_base::timeout timeouts =
      websocket::stream_base::timeout::suggested(beast::role_type::server);
  // Idle connections are the SocketConnection's to watch; the stream only answers the handshake.
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws_.set_option(timeouts);
  ws_.async_accept(request,
                   [self = shared_from_this()](beast::error_code ec) { self->OnUpgraded(ec); });
}

void HttpPeer::OnUpgraded(beast::error_code ec) {
  server_->ForgetPeer(this);
  if (!ec && !server_->stopping()) {
    // Bytes the page sent right after its request belong to the WebSocket.
    std::string received = beast::buffers_to_string(buffer_.data());
    const int fd = socket_.release(ec);
    if (!ec) {
      server_->Upgraded(fd, remote_, std::move(received));
      return;
    }
  }
  beast::error_code close_ec;
  socket_.close(close_ec);
}

// A page file goes to any page (a script or stylesheet element sends no Origin), but only under a
// name that leads to this machine, as for the upgrade.
bool HttpPeer::HostAdmitted(const http::request<http::string_body>& request) {
  std::vector<std::string_view> hosts;
  for (const auto& field : request) {
    if (field.name() == http::field::host) hosts.push_back(View(field.value()));
  }
  if (const std::string refusal = CheckHostHeaders(hosts, server_->policy()); !refusal.empty()) {
    server_->log().Warnf("Refused request from %s: %s", remote_.c_str(), refusal.c_str());
    Respond(http::status::forbidden, "Forbidden\n");
    return false;
  }
  return true;
}

void HttpPeer::ServeFile(const http::request<http::string_body>& request, const PageFile& file) {
  if (!HostAdmitted(request)) return;
  if (request.method() != http::verb::get) {
    Respond(http::status::method_not_allowed, "Method Not Allowed\n");
    return;
  }
  Respond(http::status::ok, file.body, file.content_type);
}

// The application's files, as the window's scheme answers them; its pages get the bridge client
// first, which connects back here.
void HttpPeer::ServeSite(const http::request<http::string_body>& request, const files::Site& site) {
  if (!HostAdmitted(request)) return;
  const files::SiteAnswer answer =
      site.Answer({View(request.method_string()), View(request.target()),
                   View(request[http::field::range]), View(request[http::field::accept])});
  const bool head = request.method() == http::verb::head;
  const bool page = answer.status == 200 && answer.contentType.starts_with("text/html");
  // A HEAD answer has no body to put the client into: it tells the length the page would have.
  std::string body = page && !head ? WithBridgeClient(answer.body) : std::string(answer.body);
  server_->ForgetPeer(this);
  response_ = http::response<http::string_body>(static_cast<http::status>(answer.status), 11);
  response_.set(http::field::content_type, answer.contentType);
  for (const auto& [name, value] : answer.headers) response_.set(name, value);
  response_.set(http::field::cache_control, "no-cache");
  response_.keep_alive(false);
  response_.body() = std::move(body);
  response_.prepare_payload();
  if (head) response_.content_length(answer.contentLength + (page ? BridgeClientTag().size() : 0));
  http::async_write(socket_, response_,
                    [self = shared_from_this()](beast::error_code, std::size_t) {
                      beast::error_code ec;
                      self->socket_.shutdown(tcp::socket::shutdown_send, ec);
                      self->socket_.close(ec);
                    });
}

// Answered requests finish even while the server stops.
void HttpPeer::Respond(http::status status, std::string body, std::string_view content_type) {
  server_->ForgetPeer(this);
  response_ = http::response<http::string_body>(status, 11);
  response_.set(http::field::content_type,
                beast::string_view(content_type.data(), content_type.size()));
  // The backend may be rebuilt and restarted at any time: its files are asked for afresh.
  if (status == http::status::ok) response_.set(http::field::cache_control, "no-cache");
  if (status == http::status::method_not_allowed) response_.set(http::field::allow, "GET");
  response_.set("X-Content-Type-Options", "nosniff");
  if (status == http::status::bad_request) response_.set(http::field::sec_websocket_version, "13");
  response_.keep_alive(false);
  response_.body() = std::move(body);
  response_.prepare_payload();
  http::async_write(socket_, response_,
                    [self = shared_from_this()](beast::error_code, std::size_t) {
                      beast::error_code ec;
                      self->socket_.shutdown(tcp::socket::shutdown_send, ec);
                      self->socket_.close(ec);
                    });
}

}  // namespace

std::unique_ptr<Server> NewServer(const logger::CustomLogger& log,
                                  ConnectionHandler on_connection) {
  return std::make_unique<ServerImpl>(log, std::move(on_connection));
}

}  // namespace quorin::renderer::bridge
