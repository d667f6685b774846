// The bridge's network side; the only file that includes the network library.
//
// One io thread (the caller of Serve) runs every network operation. Each socket has a strand of
// its own; the session tasks reach a connection only through blocking Read/Write/Close calls,
// which post the operation to the strand and wait for its result. A connection that has ended is
// marked stopped under its mutex, and from then on those calls return at once without posting, so
// nothing can wait on an io thread that has already left.

#include "quorin/lib/renderer/bridge/server.h"

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace quorin::renderer::bridge {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::string_view kEndpointPath = "/bridge";
constexpr auto kRequestTimeout = 10s;   // for the HTTP request before any upgrade
constexpr auto kCloseGrace = 2s;        // for close handshakes once the server stops
constexpr std::size_t kMaxRequestBody = 64 * 1024;

std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

std::string AddressText(const tcp::endpoint& endpoint) {
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  const std::string port = std::to_string(endpoint.port());
  return address.is_v6() ? "[" + address.to_string() + "]:" + port : address.to_string() + ":" + port;
}

class ServerImpl;

class WsConnection final : public Connection, public std::enable_shared_from_this<WsConnection> {
 public:
  WsConnection(std::shared_ptr<asio::io_context> io, tcp::socket socket, std::string remote,
               ServerImpl* server)
      : io_(std::move(io)),
        ws_(std::move(socket)),
        timer_(ws_.get_executor()),
        remote_(std::move(remote)),
        server_(server) {}

  ReadResult Read() override {
    std::future<ReadResult> result;
    {
      std::lock_guard lock(mu_);
      if (stopped_) return {ReadResult::Kind::Failed, {}, Error(stop_reason_)};
      read_.emplace();
      result = read_->get_future();
      asio::post(ws_.get_executor(), [self = shared_from_this()] { self->DoRead(); });
    }
    return result.get();
  }

  Error Write(const std::string& text, std::chrono::milliseconds deadline) override {
    std::future<Error> result;
    {
      std::lock_guard lock(mu_);
      if (stopped_) return Error(stop_reason_);
      write_.emplace();
      result = write_->get_future();
      asio::post(ws_.get_executor(), [self = shared_from_this(), text, deadline] {
        self->DoWrite(text, deadline);
      });
    }
    return result.get();
  }

  void Close(std::chrono::milliseconds deadline) override {
    std::future<Error> result;
    {
      std::lock_guard lock(mu_);
      if (stopped_) return;
      write_.emplace();
      result = write_->get_future();
      asio::post(ws_.get_executor(), [self = shared_from_this(), deadline] { self->DoClose(deadline); });
    }
    result.wait();
  }

  const std::string& RemoteAddress() const override { return remote_; }

  // Io thread. Completes the opening handshake for the already read request.
  template <typename Done>
  void Accept(http::request<http::string_body> request, Done done) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.async_accept(request, [self = shared_from_this(), done](beast::error_code ec) mutable {
      done(ec);
    });
  }

  // On the strand (or on the io thread once nothing runs any more). Ends the connection: pending
  // and later calls fail with `why`, the socket closes, the server forgets the connection.
  void Finish(const std::string& why);

 private:
  void DoRead() {
    if (IsStopped()) return;
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == websocket::error::closed) {
        self->ResolveRead({ReadResult::Kind::Closed, {}, {}});
        self->Finish("the connection is closed");
      } else if (ec) {
        self->Finish(ec.message());
      } else {
        std::string text = beast::buffers_to_string(self->in_.data());
        self->in_.consume(self->in_.size());
        self->ResolveRead({ReadResult::Kind::Message, std::move(text), {}});
      }
    });
  }

  void DoWrite(std::string text, std::chrono::milliseconds deadline) {
    if (IsStopped()) return;
    out_ = std::move(text);
    ws_.text(true);
    StartDeadline(deadline, "write deadline exceeded");
    ws_.async_write(asio::buffer(out_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->StopDeadline();
      if (ec) {
        self->Finish(ec.message());
      } else {
        self->ResolveWrite({});
      }
    });
  }

  void DoClose(std::chrono::milliseconds deadline) {
    if (IsStopped()) return;
    StartDeadline(deadline, "close deadline exceeded");
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code ec) {
      self->StopDeadline();
      self->ResolveWrite(ec ? Error(ec.message()) : Error());
      self->Finish("the connection is closed");
    });
  }

  // One write or close at a time; `deadline_id_` tells a late timer from the current one.
  void StartDeadline(std::chrono::milliseconds deadline, std::string why) {
    const auto id = ++deadline_id_;
    deadline_armed_ = true;
    timer_.expires_after(deadline);
    timer_.async_wait([self = shared_from_this(), id, why](beast::error_code ec) {
      if (!ec && self->deadline_armed_ && self->deadline_id_ == id) self->Finish(why);
    });
  }

  void StopDeadline() {
    deadline_armed_ = false;
    timer_.cancel();
  }

  bool IsStopped() {
    std::lock_guard lock(mu_);
    return stopped_;
  }

  void ResolveRead(ReadResult result) {
    std::optional<std::promise<ReadResult>> read;
    {
      std::lock_guard lock(mu_);
      read.swap(read_);
    }
    if (read) read->set_value(std::move(result));
  }

  void ResolveWrite(Error error) {
    std::optional<std::promise<Error>> write;
    {
      std::lock_guard lock(mu_);
      write.swap(write_);
    }
    if (write) write->set_value(std::move(error));
  }

  // Declared first so that the context outlives the socket that is registered with it.
  std::shared_ptr<asio::io_context> io_;
  websocket::stream<tcp::socket> ws_;
  asio::steady_timer timer_;
  const std::string remote_;
  ServerImpl* const server_;

  // Strand only.
  beast::flat_buffer in_;
  std::string out_;
  bool finished_ = false;
  bool deadline_armed_ = false;
  unsigned long long deadline_id_ = 0;

  std::mutex mu_;  // guards what the session tasks touch
  bool stopped_ = false;
  std::string stop_reason_;
  std::optional<std::promise<ReadResult>> read_;
  std::optional<std::promise<Error>> write_;
};

// One accepted socket until its request has been answered or upgraded.
class HttpPeer final : public std::enable_shared_from_this<HttpPeer> {
 public:
  HttpPeer(ServerImpl* server, tcp::socket socket, std::string remote)
      : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()), remote_(std::move(remote)) {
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
  void Respond(http::status status, std::string body);

  ServerImpl* const server_;
  tcp::socket socket_;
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
    for (const auto& connection : left) connection->Finish("the server has stopped");
  }

  void Stop() override {
    if (stop_requested_.exchange(true)) return;
    asio::post(*io_, [this] { BeginStop(); });
  }

  std::uint16_t Port() const override { return port_; }

  // Io thread, from here on.
  const logger::CustomLogger& log() const { return log_; }
  const AdmissionPolicy& policy() const { return policy_; }
  bool stopping() const { return stopping_; }
  const std::shared_ptr<asio::io_context>& io() const { return io_; }

  void TrackPeer(const std::shared_ptr<HttpPeer>& peer) { peers_[peer.get()] = peer; }
  void ForgetPeer(HttpPeer* peer) { peers_.erase(peer); }

  void Track(const std::shared_ptr<WsConnection>& connection) { connections_.insert(connection); }

  void Forget(WsConnection* connection) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->get() == connection) {
        connections_.erase(it);
        break;
      }
    }
    if (stopping_ && connections_.empty()) FinishStop();
  }

  void Upgraded(const std::shared_ptr<WsConnection>& connection) {
    log_.Infof("Connection from frontend accepted [%s].", connection->RemoteAddress().c_str());
    on_connection_(connection);
  }

 private:
  void Accept(tcp::acceptor* acceptor) {
    acceptor->async_accept(asio::make_strand(*io_), [this, acceptor](beast::error_code ec, tcp::socket socket) {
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
      for (const auto& connection : left) connection->Finish("the server has stopped");
    });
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
  std::atomic<std::uint16_t> port_{0};
  std::atomic<bool> stop_requested_{false};

  // Io thread only.
  bool stopping_ = false;
  bool stopped_ = false;
  std::unordered_map<HttpPeer*, std::weak_ptr<HttpPeer>> peers_;
  std::unordered_set<std::shared_ptr<WsConnection>> connections_;
};

void WsConnection::Finish(const std::string& why) {
  if (finished_) return;
  finished_ = true;
  std::optional<std::promise<ReadResult>> read;
  std::optional<std::promise<Error>> write;
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
    stop_reason_ = why;
    read.swap(read_);
    write.swap(write_);
  }
  if (read) read->set_value({ReadResult::Kind::Failed, {}, Error(why)});
  if (write) write->set_value(Error(why));
  beast::error_code ec;
  ws_.next_layer().close(ec);
  timer_.cancel();
  server_->Forget(this);
}

void HttpPeer::Start() {
  timer_.expires_after(kRequestTimeout);
  timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) {
      beast::error_code close_ec;
      self->socket_.close(close_ec);
    }
  });
  http::async_read(socket_, buffer_, parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->OnRequest(ec);
  });
}

bool IsValidUpgrade(const http::request<http::string_body>& request) {
  return websocket::is_upgrade(request) && !request[http::field::sec_websocket_key].empty() &&
         request[http::field::sec_websocket_version] == "13";
}

void HttpPeer::OnRequest(beast::error_code ec) {
  timer_.cancel();
  server_->ForgetPeer(this);
  if (ec || server_->stopping()) {
    beast::error_code close_ec;
    socket_.close(close_ec);
    return;
  }
  http::request<http::string_body> request = parser_.release();

  std::string_view target = View(request.target());
  target = target.substr(0, target.find('?'));
  if (target != kEndpointPath) {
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

  auto connection = std::make_shared<WsConnection>(server_->io(), std::move(socket_), remote_, server_);
  server_->Track(connection);
  ServerImpl* server = server_;
  connection->Accept(std::move(request), [server, connection](beast::error_code accept_ec) {
    if (accept_ec) {
      connection->Finish(accept_ec.message());
    } else if (server->stopping()) {
      connection->Finish("the server has stopped");
    } else {
      server->Upgraded(connection);
    }
  });
}

void HttpPeer::Respond(http::status status, std::string body) {
  response_ = http::response<http::string_body>(status, 11);
  response_.set(http::field::content_type, "text/plain; charset=utf-8");
  response_.set("X-Content-Type-Options", "nosniff");
  if (status == http::status::bad_request) response_.set(http::field::sec_websocket_version, "13");
  response_.keep_alive(false);
  response_.body() = std::move(body);
  response_.prepare_payload();
  http::async_write(socket_, response_, [self = shared_from_this()](beast::error_code, std::size_t) {
    beast::error_code ec;
    self->socket_.shutdown(tcp::socket::shutdown_send, ec);
    self->socket_.close(ec);
  });
}

}  // namespace

std::unique_ptr<Server> NewServer(const logger::CustomLogger& log, ConnectionHandler on_connection) {
  return std::make_unique<ServerImpl>(log, std::move(on_connection));
}

}  // namespace quorin::renderer::bridge
