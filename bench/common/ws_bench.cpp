// The bridge benchmark's client (Boost.Beast): round trips per second over WebSocket, one client
// after the other's answer, or many clients at once.
//
//   ws_bench echo|bridge PORT ROUNDS CLIENTS [PAYLOAD_BYTES]
//
// "echo" sends a call message and waits for the same text back (ws_echo); "bridge" sends the same
// call of main.basic to the development bridge and waits for its "c" answer, skipping the other
// messages the bridge sends (the page runtime, binding names, events). With PAYLOAD_BYTES the
// call is of main.echo with a text of that many bytes, and the bridge's answer must be exactly
// the hex of {"callbackid":...,"data":TEXT}. Prints one line
//   result {"mode":"bridge","clients":50,"rounds":N,"seconds":S,"rate":R[,"mib_s":M]}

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

  // One round trip; false when the answer is not the expected one (`answer`, when given, is the
  // bridge's whole answer text).
  bool RoundTrip(bool bridge, const std::string& message, const std::string& answer = {}) {
    ws.write(boost::asio::buffer(message));
    if (!bridge) return Read() == message;
    for (;;) {
      const std::string got = Read();
      if (!got.empty() && got.front() == 'c') return answer.empty() || got == answer;
    }
  }
};

// The payload of the payload workload: plain ASCII, which JSON carries without escapes.
std::string PayloadText(std::size_t bytes) {
  const std::string unit = "The quick brown fox jumps over the lazy dog 0123456789. ";
  std::string text;
  while (text.size() < bytes) text += unit;
  text.resize(bytes);
  return text;
}

// A payload call's identifier is the same in every round, so that the answer it expects is built
// once, outside the clock: one call is answered before the next is sent.
std::string CallbackID(int client, int round, bool payload) {
  if (payload) return "main.echo-" + std::to_string(client);
  return "main.basic-" + std::to_string(client) + "-" + std::to_string(round);
}

std::string CallMessage(int client, int round, const std::string* payload = nullptr) {
  if (payload) {
    return "{\"type\":\"call\",\"callbackID\":\"" + CallbackID(client, round, true) +
           "\",\"payload\":{\"bindingName\":\"main.echo\",\"data\":\"[\\\"" + *payload +
           "\\\"]\"}}";
  }
  return "{\"type\":\"call\",\"callbackID\":\"" + CallbackID(client, round, false) +
         "\",\"payload\":{\"bindingName\":\"main.basic\",\"data\":\"[]\"}}";
}

// The bridge's answer to the payload call: "c" and the hex of the response record.
std::string PayloadAnswer(int client, const std::string& payload) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::string record =
      "{\"callbackid\":\"" + CallbackID(client, 0, true) + "\",\"data\":\"" + payload + "\"}";
  std::string out = "c";
  out.reserve(1 + 2 * record.size());
  for (const unsigned char c : record) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: ws_bench echo|bridge PORT ROUNDS CLIENTS [PAYLOAD_BYTES]\n");
    return 2;
  }
  const std::size_t payloadBytes = argc == 6 ? std::strtoul(argv[5], nullptr, 10) : 0;
  const std::string payloadText = PayloadText(payloadBytes);
  const std::string* payload = payloadBytes > 0 ? &payloadText : nullptr;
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
    for (int c = 0; c < clients; ++c)
      connections[c]->RoundTrip(bridge, CallMessage(c, -1, payload));
  } catch (const std::exception& e) {
    std::printf("result {\"error\":\"connect: %s\"}\n", e.what());
    return 1;
  }

  std::vector<std::string> answers(clients);
  if (payload && bridge) {
    for (int c = 0; c < clients; ++c) answers[c] = PayloadAnswer(c, *payload);
  }
  std::atomic<int> failures{0};
  const int each = rounds / clients;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      try {
        for (int r = 0; r < each; ++r) {
          if (!connections[c]->RoundTrip(bridge, CallMessage(c, r, payload), answers[c]))
            failures++;
        }
      } catch (const std::exception&) {
        failures++;
      }
    });
  }
  for (auto& t : threads) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int done = each * clients;
  if (failures > 0) {
    std::printf("result {\"error\":\"%d failed round trips\"}\n", failures.load());
    return 1;
  }
  std::string mib;
  if (payload) mib = ",\"mib_s\":" + std::to_string(done / seconds * payloadBytes / (1 << 20));
  std::printf(
      "result {\"mode\":\"%s\",\"clients\":%d,\"rounds\":%d,\"seconds\":%g,\"rate\":%g%s}\n",
      bridge ? "bridge" : "echo", clients, done, seconds, done / seconds, mib.c_str());
  for (auto& connection : connections) {
    beast::error_code ignored;
    connection->ws.close(websocket::close_code::normal, ignored);
  }
  return 0;
}
