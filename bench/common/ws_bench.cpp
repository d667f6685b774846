// The bridge benchmark's client (Boost.Beast): round trips per second over WebSocket, one client
// after the other's answer, or many clients at once.
//
//   ws_bench echo|bridge PORT ROUNDS CLIENTS
//
// "echo" sends a call message and waits for the same text back (ws_echo); "bridge" sends the same
// call of main.basic to the development bridge and waits for its "c" answer, skipping the other
// messages the bridge sends (the page runtime, binding names, events). Prints one line
//   result {"mode":"bridge","clients":50,"rounds":N,"seconds":S,"rate":R}

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

struct Client {
  boost::asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;

  void Connect(const std::string& port) {
    tcp::resolver resolver(io);
    boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", port));
    ws.next_layer().set_option(tcp::no_delay(true));
    ws.handshake("127.0.0.1:" + port, "/bridge");
    ws.text(true);
  }

  std::string Read() {
    buffer.consume(buffer.size());
    ws.read(buffer);
    return beast::buffers_to_string(buffer.data());
  }

  // One round trip; false when the answer is not the expected one.
  bool RoundTrip(bool bridge, const std::string& message) {
    ws.write(boost::asio::buffer(message));
    if (!bridge) return Read() == message;
    for (;;) {
      const std::string answer = Read();
      if (!answer.empty() && answer.front() == 'c') return true;
    }
  }
};

std::string CallMessage(int client, int round) {
  return "{\"type\":\"call\",\"callbackID\":\"main.basic-" + std::to_string(client) + "-" +
         std::to_string(round) + "\",\"payload\":{\"bindingName\":\"main.basic\",\"data\":\"[]\"}}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: ws_bench echo|bridge PORT ROUNDS CLIENTS\n");
    return 2;
  }
  const bool bridge = std::string(argv[1]) == "bridge";
  const std::string port = argv[2];
  const int rounds = std::atoi(argv[3]);
  const int clients = std::atoi(argv[4]);

  std::vector<std::unique_ptr<Client>> connections;
  try {
    for (int c = 0; c < clients; ++c) {
      connections.push_back(std::make_unique<Client>());
      connections.back()->Connect(port);
    }
    // Warm-up: one round trip each, which also drains what the bridge sends on connection.
    for (int c = 0; c < clients; ++c) connections[c]->RoundTrip(bridge, CallMessage(c, -1));
  } catch (const std::exception& e) {
    std::printf("result {\"error\":\"connect: %s\"}\n", e.what());
    return 1;
  }

  std::atomic<int> failures{0};
  const int each = rounds / clients;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      try {
        for (int r = 0; r < each; ++r) {
          if (!connections[c]->RoundTrip(bridge, CallMessage(c, r))) failures++;
        }
      } catch (const std::exception&) {
        failures++;
      }
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int done = each * clients;
  if (failures > 0) {
    std::printf("result {\"error\":\"%d failed round trips\"}\n", failures.load());
    return 1;
  }
  std::printf("result {\"mode\":\"%s\",\"clients\":%d,\"rounds\":%d,\"seconds\":%g,\"rate\":%g}\n",
              bridge ? "bridge" : "echo", clients, done, seconds, done / seconds);
  for (auto& connection : connections) {
    beast::error_code ignored;
    connection->ws.close(websocket::close_code::normal, ignored);
  }
  return 0;
}
