#pragma once
// A WebSocket and HTTP client for the bridge's tests. Every operation gives up after a bound.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorin::renderer::bridge::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
  int status = 0;  // 0 when no answer came
  std::string body;
};

// Sends one HTTP/1.1 GET to 127.0.0.1:port and returns the answer. `headers` replace defaults
// (Host "127.0.0.1:PORT").
HttpReply HttpGet(std::uint16_t port, const std::string& target, const Headers& headers = {});

class WsClient {
 public:
  struct Options {
    std::string path = "/bridge";
    std::optional<std::string> origin;  // no Origin header when absent
    std::optional<std::string> host;    // "127.0.0.1:PORT" when absent
  };

  // Connects and upgrades. On failure returns null and sets `status` to the HTTP status of the
  // refusal (0 when there was none).
  static std::unique_ptr<WsClient> Connect(std::uint16_t port, const Options& options,
                                           int* status = nullptr);
  static std::unique_ptr<WsClient> Connect(std::uint16_t port) { return Connect(port, Options{}); }

  ~WsClient();

  // The next message, or nothing when none came within `timeout` or the connection has ended.
  std::optional<std::string> Read(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  bool Send(const std::string& text);

  // Sends a close frame and waits for the answer.
  bool Close();

  // Drops the TCP connection without a close frame.
  void Drop();

  // True once the server has closed the connection (within `timeout`); `code` is the close code
  // received, 0 without a close frame.
  bool WaitClosed(std::chrono::milliseconds timeout, int* code = nullptr);

  // The client's own address as the server sees it: "127.0.0.1:50212".
  const std::string& LocalAddress() const;

 private:
  struct Impl;
  explicit WsClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorin::renderer::bridge::testing
