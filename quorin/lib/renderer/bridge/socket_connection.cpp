#include "quorin/lib/renderer/bridge/socket_connection.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

namespace quorin::renderer::bridge {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kCompactAt = 64 * 1024;  // consumed input dropped from the buffer from here
constexpr std::size_t kKeepCapacity = 1024 * 1024;

std::string SystemError(int error) { return std::error_code(error, std::system_category()).message(); }

// Waits until the socket takes more bytes (or has failed, which the next send reports); false
// once `until` has passed.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point until) {
  for (;;) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd descriptor{fd, events, 0};
    const int ready = ::poll(&descriptor, 1, static_cast<int>(std::min<long long>(ms, INT_MAX)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;
  }
}

}  // namespace

std::shared_ptr<SocketConnection> SocketConnection::New(int fd, std::string remote, std::string received,
                                                        std::function<void(SocketConnection*)> ended,
                                                        Limits limits) {
  return std::shared_ptr<SocketConnection>(
      new SocketConnection(fd, std::move(remote), std::move(received), std::move(ended), limits));
}

SocketConnection::SocketConnection(int fd, std::string remote, std::string received,
                                   std::function<void(SocketConnection*)> ended, Limits limits)
    : fd_(fd), remote_(std::move(remote)), ended_(std::move(ended)), limits_(limits), in_(std::move(received)) {
  // The reader blocks in recv, waking for the keep-alive ping; sends never block (MSG_DONTWAIT).
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  const auto idle = std::chrono::duration_cast<std::chrono::microseconds>(limits_.idle).count();
  const timeval timeout{static_cast<time_t>(idle / 1000000), static_cast<suseconds_t>(idle % 1000000)};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // Each message is one send: let it go out at once rather than wait for the page's ACK.
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // fails harmlessly off TCP
}

SocketConnection::~SocketConnection() { ::close(fd_); }

std::string SocketConnection::Reason() const {
  std::lock_guard lock(mu_);
  return stop_reason_;
}

void SocketConnection::Finish(const std::string& why) {
  {
    std::lock_guard lock(mu_);
    if (stopped_) return;
    stop_reason_ = why;
    stopped_ = true;
  }
  changed_.notify_all();
  // Wakes a reader blocked in recv and fails later sends; the descriptor closes with the object,
  // so no other thread can ever use a reused number.
  ::shutdown(fd_, SHUT_RDWR);
  if (ended_) ended_(this);
}

// --- reading

ReadResult SocketConnection::Read() {
  {
    std::unique_lock lock(mu_);
    if (draining_) changed_.wait(lock, [&] { return stopped_.load(); });
    if (stopped_) return {ReadResult::Kind::Failed, {}, Error(stop_reason_)};
    reading_ = true;
  }
  ReadResult result = Receive(std::nullopt);
  {
    std::lock_guard lock(mu_);
    reading_ = false;
  }
  changed_.notify_all();
  return result;
}

ReadResult SocketConnection::Receive(std::optional<Clock::time_point> until) {
  for (;;) {
    const std::string_view available(in_.data() + in_start_, in_.size() - in_start_);
    const ParsedHeader parsed = ParseClientHeader(available);
    if (parsed.fault) return Fault(*parsed.fault);
    std::size_t need = 1;
    if (parsed.header) {
      const FrameHeader& header = *parsed.header;
      if (header.opcode == Opcode::Text || header.opcode == Opcode::Binary ||
          header.opcode == Opcode::Continuation) {
        const std::size_t before = header.opcode == Opcode::Continuation ? message_.size() : 0;
        if (header.length > limits_.max_message - before) {
          return Fault({kCloseTooBig, "message too big"});
        }
      }
      const std::size_t frame_size = header.header_size + static_cast<std::size_t>(header.length);
      if (available.size() >= frame_size) {
        char* payload = in_.data() + in_start_ + header.header_size;
        const auto length = static_cast<std::size_t>(header.length);
        Unmask(payload, length, header.mask);
        in_start_ += frame_size;
        if (auto result = HandleFrame(header, std::string_view(payload, length))) return std::move(*result);
        continue;
      }
      need = frame_size - available.size();
    }
    if (auto failed = Fill(need, until)) return std::move(*failed);
  }
}

std::optional<ReadResult> SocketConnection::HandleFrame(const FrameHeader& header, std::string_view payload) {
  switch (header.opcode) {
    case Opcode::Text:
    case Opcode::Binary:
    case Opcode::Continuation: {
      if (header.opcode == Opcode::Continuation) {
        if (!in_message_) return Fault({kCloseProtocolError, "continuation frame without a message"});
        message_.append(payload);
      } else {
        if (in_message_) return Fault({kCloseProtocolError, "new message inside a fragmented one"});
        message_.assign(payload);
        message_is_text_ = header.opcode == Opcode::Text;
      }
      in_message_ = !header.fin;
      if (in_message_) return std::nullopt;
      if (message_is_text_ && !IsValidUtf8(message_)) return Fault({kCloseBadPayload, "invalid UTF-8 in a text message"});
      ReadResult result{ReadResult::Kind::Message, std::move(message_), {}};
      message_.clear();
      // Once our close frame is out, the page's last messages have nobody to answer them.
      if (close_sent_) return std::nullopt;
      return result;
    }
    case Opcode::Ping:
      if (!close_sent_) {
        if (auto err = SendControl(Opcode::Pong, payload)) return ReadResult{ReadResult::Kind::Failed, {}, err};
      }
      return std::nullopt;
    case Opcode::Pong:
      return std::nullopt;
    case Opcode::Close: {
      std::uint16_t code = 0;
      if (auto fault = CheckClosePayload(payload, code)) return Fault(*fault);
      // The page's close frame, or its answer to ours; answered with its code when it began.
      SendClose(code);
      Finish("the connection is closed");
      return ReadResult{ReadResult::Kind::Closed, {}, {}};
    }
  }
  return std::nullopt;
}

std::optional<ReadResult> SocketConnection::Fill(std::size_t need, std::optional<Clock::time_point> until) {
  if (stopped_) return ReadResult{ReadResult::Kind::Failed, {}, Error(Reason())};
  if (in_start_ == in_.size()) {
    // A page that once sent a big message does not keep its buffer for good.
    if (in_.capacity() > kKeepCapacity) {
      std::string().swap(in_);
    } else {
      in_.clear();
    }
    in_start_ = 0;
  } else if (in_start_ >= kCompactAt || (in_start_ > 0 && in_.capacity() - in_.size() < need)) {
    in_.erase(0, in_start_);
    in_start_ = 0;
  }
  if (until && !WaitReady(fd_, POLLIN, *until)) {
    return ReadResult{ReadResult::Kind::Failed, {}, Error("close deadline exceeded")};
  }
  const std::size_t chunk = std::max(need, kReadChunk);
  const std::size_t old = in_.size();
  ssize_t got = 0;
  int error = 0;
  in_.resize_and_overwrite(old + chunk, [&](char* data, std::size_t) {
    got = ::recv(fd_, data + old, chunk, 0);
    error = errno;
    return old + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
  });
  if (got > 0) {
    ping_sent_ = false;
    return std::nullopt;
  }
  if (got == 0) {
    Finish("the page closed the connection");
    return ReadResult{ReadResult::Kind::Failed, {}, Error(Reason())};
  }
  if (error == EINTR) return std::nullopt;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    // Quiet for a while (the receive timeout): ping once, then give up.
    if (!ping_sent_) {
      ping_sent_ = true;
      if (auto err = SendControl(Opcode::Ping, {})) return ReadResult{ReadResult::Kind::Failed, {}, err};
      return std::nullopt;
    }
    Finish("timeout");
    return ReadResult{ReadResult::Kind::Failed, {}, Error(Reason())};
  }
  Finish(SystemError(error));
  return ReadResult{ReadResult::Kind::Failed, {}, Error(Reason())};
}

ReadResult SocketConnection::Fault(const FrameFault& fault) {
  SendClose(fault.code);
  Finish(fault.why);
  return {ReadResult::Kind::Failed, {}, Error(Reason())};
}

// --- writing

Error SocketConnection::SendLocked(std::vector<::iovec>& pieces, std::vector<std::size_t>& ends,
                                   std::chrono::milliseconds deadline) {
  if (stopped_) return Error(Reason());
  auto message_deadline = Clock::now() + deadline;
  if (!pending_.empty()) {
    message_deadline = pending_deadline_;
    pieces.insert(pieces.begin(), ::iovec{pending_.data(), pending_.size()});
    for (auto& end : ends) end += pending_.size();
    ends.insert(ends.begin(), pending_.size());
  }
  std::size_t index = 0;
  std::size_t sent = 0;
  std::size_t next_end = 0;
  while (index < pieces.size()) {
    if (pieces[index].iov_len == 0) {
      ++index;
      continue;
    }
    ::msghdr message{};
    message.msg_iov = &pieces[index];
    message.msg_iovlen = std::min<std::size_t>(pieces.size() - index, IOV_MAX);
    const ssize_t n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        if (WaitReady(fd_, POLLOUT, message_deadline)) continue;
        Finish("write deadline exceeded");
      } else {
        Finish(SystemError(error));
      }
      return Error(Reason());
    }
    sent += static_cast<std::size_t>(n);
    if (next_end < ends.size() && sent >= ends[next_end]) {
      while (next_end < ends.size() && sent >= ends[next_end]) ++next_end;
      message_deadline = Clock::now() + deadline;  // the next message's second starts now
    }
    auto left = static_cast<std::size_t>(n);
    while (left > 0) {
      auto& piece = pieces[index];
      if (left >= piece.iov_len) {
        left -= piece.iov_len;
        ++index;
      } else {
        piece.iov_base = static_cast<char*>(piece.iov_base) + left;
        piece.iov_len -= left;
        left = 0;
      }
    }
  }
  pending_.clear();
  return {};
}

Error SocketConnection::SendFramesLocked(const std::vector<std::string_view>& payloads, Opcode opcode,
                                         std::chrono::milliseconds deadline) {
  std::vector<std::array<std::uint8_t, 10>> headers(payloads.size());
  std::vector<::iovec> pieces;
  std::vector<std::size_t> ends;
  pieces.reserve(payloads.size() * 2 + 1);
  ends.reserve(payloads.size() + 1);
  std::size_t total = 0;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const std::size_t header_size = EncodeServerHeader(opcode, payloads[i].size(), headers[i]);
    pieces.push_back({headers[i].data(), header_size});
    pieces.push_back({const_cast<char*>(payloads[i].data()), payloads[i].size()});
    total += header_size + payloads[i].size();
    ends.push_back(total);
  }
  return SendLocked(pieces, ends, deadline);
}

Error SocketConnection::Write(const std::string& text, std::chrono::milliseconds deadline) {
  std::lock_guard lock(write_mu_);
  return SendFramesLocked({text}, Opcode::Text, deadline);
}

Error SocketConnection::WriteBatch(const std::vector<std::string>& texts, std::chrono::milliseconds deadline) {
  std::vector<std::string_view> payloads(texts.begin(), texts.end());
  std::lock_guard lock(write_mu_);
  return SendFramesLocked(payloads, Opcode::Text, deadline);
}

Connection::TryWriteResult SocketConnection::TryWrite(const std::string& text, std::chrono::milliseconds deadline) {
  std::unique_lock lock(write_mu_, std::try_to_lock);
  if (!lock.owns_lock()) return {};
  if (stopped_) return {false, false, Error(Reason())};
  if (close_sent_ || !pending_.empty()) return {};
  std::array<std::uint8_t, 10> header;
  const std::size_t header_size = EncodeServerHeader(Opcode::Text, text.size(), header);
  ::iovec pieces[2] = {{header.data(), header_size}, {const_cast<char*>(text.data()), text.size()}};
  ::msghdr message{};
  message.msg_iov = pieces;
  message.msg_iovlen = 2;
  ssize_t n;
  do {
    n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) return {};
    Finish(SystemError(error));
    return {false, false, Error(Reason())};
  }
  const auto sent = static_cast<std::size_t>(n);
  if (sent == header_size + text.size()) return {true, false, {}};
  if (sent < header_size) {
    pending_.assign(reinterpret_cast<const char*>(header.data()) + sent, header_size - sent);
    pending_.append(text);
  } else {
    pending_.assign(text, sent - header_size);
  }
  pending_deadline_ = Clock::now() + deadline;
  return {true, true, {}};
}

Error SocketConnection::SendControl(Opcode opcode, std::string_view payload) {
  std::lock_guard lock(write_mu_);
  return SendFramesLocked({payload}, opcode, limits_.control_deadline);
}

Error SocketConnection::SendClose(std::uint16_t code) {
  std::lock_guard lock(write_mu_);
  if (stopped_ || close_sent_.exchange(true)) return {};
  std::string frame = CloseFrame(code);
  std::vector<::iovec> pieces{{frame.data(), frame.size()}};
  std::vector<std::size_t> ends{frame.size()};
  return SendLocked(pieces, ends, limits_.control_deadline);
}

void SocketConnection::Close(std::chrono::milliseconds deadline) {
  if (stopped_) return;
  const auto until = Clock::now() + deadline;
  {
    std::lock_guard lock(write_mu_);
    if (stopped_) return;
    if (!close_sent_.exchange(true)) {
      std::string frame = CloseFrame(kCloseNormal);
      std::vector<::iovec> pieces{{frame.data(), frame.size()}};
      std::vector<std::size_t> ends{frame.size()};
      if (SendLocked(pieces, ends, deadline)) return;
    }
  }
  std::unique_lock lock(mu_);
  changed_.wait_until(lock, until, [&] { return stopped_ || !reading_; });
  if (stopped_) return;
  if (reading_) {
    lock.unlock();
    Finish("close deadline exceeded");
    return;
  }
  // The reader has stopped reading (the session is done): wait for the page's answer here.
  draining_ = true;
  lock.unlock();
  while (Receive(until).kind == ReadResult::Kind::Message) {
  }
  Finish("close deadline exceeded");  // nothing when the answer has come
}

}  // namespace quorin::renderer::bridge
