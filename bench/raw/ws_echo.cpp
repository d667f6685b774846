// The bridge benchmark's baseline: the least WebSocket server on the bridge's own library
// (Boost.Beast), which sends every text message straight back. A thread per connection, as
// simple as such a server gets; its round trips per second are the limit the bridge is held to.
//
//   ws_echo PORT          (listens on 127.0.0.1; prints "listening PORT" when ready)

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

void Serve(tcp::socket socket) {
  try {
    websocket::stream<tcp::socket> ws(std::move(socket));
    // One frame per message, as the bridge writes them: the library's default cuts a message
    // into 4 KiB frames, which halved this server's rate on a 1 MiB echo.
    ws.auto_fragment(false);
    ws.accept();
    beast::flat_buffer buffer;
    for (;;) {
      ws.read(buffer);
      ws.text(ws.got_text());
      ws.write(buffer.data());
      buffer.consume(buffer.size());
    }
  } catch (const std::exception&) {
    // The client went away: this connection is done.
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 0;
  boost::asio::io_context io;
  tcp::acceptor acceptor(
      io, {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  std::printf("listening %u\n", acceptor.local_endpoint().port());
  std::fflush(stdout);
  for (;;) {
    tcp::socket socket(io);
    acceptor.accept(socket);
    std::thread(Serve, std::move(socket)).detach();
  }
}
