/*
 * A blocking client over Boost.Asio and Beast: an operation starts an asynchronous call, then runs
 * the io_context on the calling thread until the handler reports or time runs out. No background
 * thread exists, so a WsClient takes in frames only while one of its methods runs the context. Its
 * reads go through Impl::StartRead, and whichever method is running the context when a read
 * completes, the message lands in one queue that Read empties from the front. Once `ended` is set,
 * no new read starts.
 */
#include "quorin/lib/renderer/bridge/test_client.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace quorin::renderer::bridge::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Bounds each step by itself: HttpGet has three, connect, write and read, so it can take up to 15
// s.
constexpr auto kOperationTimeout = 5s;

// Runs the context until `done` or the timeout.
bool RunUntil(asio::io_context& io, const bool& done, std::chrono::steady_clock::duration timeout) {
  // `done` can be a plain bool because the handler that sets it runs inside run_one_for, on this
  // same thread.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // A context that has run out of work counts as stopped, and run_one_for would return at once
    // without this.
    io.restart();
    io.run_one_for(deadline - now);
  }
  return true;
}

bool ConnectTcp(asio::io_context& io, tcp::socket& socket, std::uint16_t port) {
  bool done = false;
  beast::error_code result;
  socket.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                       [&](beast::error_code ec) { result = ec, done = true; });
  return RunUntil(io, done, kOperationTimeout) && !result;
}

}  // namespace

HttpReply HttpGet(std::uint16_t port, const std::string& target, const Headers& headers) {
  // Declared before the socket so that it is destroyed after it.
  asio::io_context io;
  tcp::socket socket(io);
  if (!ConnectTcp(io, socket, port)) return {};
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  // set replaces a field of the same name, so a Host among `headers` overrides the default set
  // above.
  for (const auto& [name, value] : headers) request.set(name, value);
  bool done = false;
  beast::error_code result;
  http::async_write(socket, request,
                    [&](beast::error_code ec, std::size_t) { result = ec, done = true; });
  if (!RunUntil(io, done, kOperationTimeout) || result) return {};
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  done = false;
  http::async_read(socket, buffer, response,
                   [&](beast::error_code ec, std::size_t) { result = ec, done = true; });
  if (!RunUntil(io, done, kOperationTimeout) || result) return {};
  return {static_cast<int>(response.result_int()), response.body()};
}

struct WsClient::Impl {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  std::string local;
  beast::flat_buffer buffer;
  std::deque<std::string> messages;
  bool reading = false;
  bool ended = false;

  // Beast allows one read at a time, hence the `reading` guard. A read that outlasts its caller's
  // timeout stays in flight, and its message is queued for a later Read.
  void StartRead() {
    if (reading || ended) return;
    reading = true;
    ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      reading = false;
      // Any error ends the client, and a close frame from the server arrives here as an error too.
      if (ec) {
        ended = true;
        return;
      }
      messages.push_back(beast::buffers_to_string(buffer.data()));
      // async_read appends to the buffer, so without this the next message would begin with the
      // old one.
      buffer.consume(buffer.size());
    });
  }
};

WsClient::WsClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WsClient::~WsClient() {
  beast::error_code ec;
  impl_->ws.next_layer().close(ec);
  impl_->io.restart();
  impl_->io.poll();  // let aborted handlers run while the stream still exists
}

std::unique_ptr<WsClient> WsClient::Connect(std::uint16_t port, const Options& options,
                                            int* status) {
  if (status) *status = 0;
  auto impl = std::make_unique<Impl>();
  if (!ConnectTcp(impl->io, impl->ws.next_layer(), port)) return nullptr;
  // Taken while the socket is open, since a closed one can no longer be asked.
  const auto local = impl->ws.next_layer().local_endpoint();
  impl->local = local.address().to_string() + ":" + std::to_string(local.port());
  if (options.origin) {
    // The origin is captured by value because the decorator runs later, when the handshake request
    // is built.
    impl->ws.set_option(websocket::stream_base::decorator(
        [origin = *options.origin](websocket::request_type& request) {
          request.set(http::field::origin, origin);
        }));
  }
  websocket::response_type response;
  bool done = false;
  beast::error_code result;
  impl->ws.async_handshake(response, options.host.value_or("127.0.0.1:" + std::to_string(port)),
                           options.path, [&](beast::error_code ec) { result = ec, done = true; });
  if (!RunUntil(impl->io, done, kOperationTimeout) || result) {
    if (status) *status = static_cast<int>(response.result_int());
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<WsClient>(new WsClient(std::move(impl)));
}

std::optional<std::string> WsClient::Read(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Queued messages come first, even after the connection has ended or with a timeout of zero.
  while (impl_->messages.empty() && !impl_->ended) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    impl_->StartRead();
    impl_->io.restart();
    impl_->io.run_one_for(deadline - now);
  }
  if (impl_->messages.empty()) return std::nullopt;
  std::string message = std::move(impl_->messages.front());
  impl_->messages.pop_front();
  return message;
}

bool WsClient::Send(const std::string& text) {
  bool done = false;
  beast::error_code result;
  impl_->ws.text(true);
  impl_->ws.async_write(asio::buffer(text),
                        [&](beast::error_code ec, std::size_t) { result = ec, done = true; });
  return RunUntil(impl_->io, done, kOperationTimeout) && !result;
}

bool WsClient::Close() {
  bool done = false;
  beast::error_code result;
  impl_->ws.async_close(websocket::close_code::normal,
                        [&](beast::error_code ec) { result = ec, done = true; });
  const bool ok = RunUntil(impl_->io, done, kOperationTimeout) && !result;
  // Set even when the close failed or timed out. Messages already queued can still be read.
  impl_->ended = true;
  return ok;
}

void WsClient::Drop() {
  beast::error_code ec;
  impl_->ws.next_layer().close(ec);
  impl_->io.restart();
  impl_->io.poll();
  // The aborted read sets this only if one was in flight, so it is set here for the other case.
  impl_->ended = true;
}

bool WsClient::WaitClosed(std::chrono::milliseconds timeout, int* code) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!impl_->ended) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Messages are discarded while waiting, including ones queued earlier, so Read those that
    // matter first.
    impl_->messages.clear();
    impl_->StartRead();
    impl_->io.restart();
    impl_->io.run_one_for(deadline - now);
  }
  if (code) *code = static_cast<int>(impl_->ws.reason().code);
  return true;
}

const std::string& WsClient::LocalAddress() const { return impl_->local; }

}  // namespace quorin::renderer::bridge::testing
