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

std::string SystemError(int error) {
  return std::error_code(error, std::system_category()).message();
}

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

// One non-blocking send of as many pieces from `index` on as the system takes at once.
ssize_t SendSome(int fd, std::vector<::iovec>& pieces, std::size_t index) {
  ::msghdr message{};
  message.msg_iov = &pieces[index];
  message.msg_iovlen = std::min<std::size_t>(pieces.size() - index, IOV_MAX);
  return ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Moves `index` (and the piece it stops in) past the `n` bytes just sent.
void SkipSent(std::vector<::iovec>& pieces, std::size_t& index, std::size_t n) {
  while (n > 0) {
    auto& piece = pieces[index];
    if (n >= piece.iov_len) {
      n -= piece.iov_len;
      ++index;
    } else {
      piece.iov_base = static_cast<char*>(piece.iov_base) + n;
      piece.iov_len -= n;
      n = 0;
    }
  }
}

}  // namespace

std::shared_ptr<SocketConnection> SocketConnection::New(
    int fd, std::string remote, std::string received, std::function<void(SocketConnection*)> ended,
    Limits limits) {
  return std::shared_ptr<SocketConnection>(
      new SocketConnection(fd, std::move(remote), std::move(received), std::move(ended), limits));
}

SocketConnection::SocketConnection(int fd, std::string remote, std::string received,
                                   std::function<void(SocketConnection*)> ended, Limits limits)
    : fd_(fd),
      remote_(std::move(remote)),
      ended_(std::move(ended)),
      limits_(limits),
      reader_(limits.max_message, std::move(received)) {
  // The reader blocks in recv, waking for the keep-alive ping; sends never block (MSG_DONTWAIT).
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  const auto idle = std::chrono::duration_cast<std::chrono::microseconds>(limits_.idle).count();
  const timeval timeout{static_cast<time_t>(idle / 1000000),
                        static_cast<suseconds_t>(idle % 1000000)};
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
    FrameEvent event = reader_.Next();
    switch (event.kind) {
      case FrameEvent::Kind::NeedMore:
        // Only the reader asks: Close, draining the page's last frames, takes them regardless.
        if (!until && event.message_bytes > admitted_ && admission_) {
          if (!admission_(event.message_bytes)) {
            return {ReadResult::Kind::Failed, {}, Error("the session has ended")};
          }
          admitted_ = event.message_bytes;
        }
        if (auto failed = Fill(event.need, until)) return std::move(*failed);
        continue;
      case FrameEvent::Kind::Message:
        admitted_ = 0;
        // Once our close frame is out, the page's last messages have nobody to answer them.
        if (close_sent_) continue;
        return {ReadResult::Kind::Message, std::move(event.text), {}};
      case FrameEvent::Kind::Ping:
        if (!close_sent_) {
          if (auto err = SendControl(Opcode::Pong, event.text))
            return {ReadResult::Kind::Failed, {}, err};
        }
        continue;
      case FrameEvent::Kind::Pong: continue;
      case FrameEvent::Kind::Close:
        // The page's close frame, or its answer to ours; answered with its code when it began.
        SendClose(event.code);
        Finish("the connection is closed");
        return {ReadResult::Kind::Closed, {}, {}};
      case FrameEvent::Kind::Fault: return Fault({event.code, event.why});
    }
  }
}

std::optional<ReadResult> SocketConnection::Fill(std::size_t need,
                                                 std::optional<Clock::time_point> until) {
  if (stopped_) return ReadResult{ReadResult::Kind::Failed, {}, Error(Reason())};
  if (until && !WaitReady(fd_, POLLIN, *until)) {
    return ReadResult{ReadResult::Kind::Failed, {}, Error("close deadline exceeded")};
  }
  int error = 0;
  const ssize_t got = reader_.Fill(need, [&](char* data, std::size_t size) {
    const ssize_t n = ::recv(fd_, data, size, 0);
    error = errno;
    return n;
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
      if (auto err = SendControl(Opcode::Ping, {}))
        return ReadResult{ReadResult::Kind::Failed, {}, err};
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
  const bool begun = PrependPendingLocked(pieces, ends);
  // The page is given `deadline` to take some bytes, anew after each that it takes: a page that
  // reads slowly is no fault, one that stopped reading is.
  auto stall_deadline = Clock::now() + deadline;
  SendProgress at;
  while (at.index < pieces.size()) {
    if (pieces[at.index].iov_len == 0) {
      ++at.index;
      continue;
    }
    const ssize_t n = SendSome(fd_, pieces, at.index);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EAGAIN && error != EWOULDBLOCK) {
        Finish(SystemError(error));
        return Error(Reason());
      }
      if (WaitReady(fd_, POLLOUT, stall_deadline)) continue;
      return StalledLocked(pieces, ends, at, begun);
    }
    at.sent += static_cast<std::size_t>(n);
    while (at.next_end < ends.size() && at.sent >= ends[at.next_end]) ++at.next_end;
    // A kept message goes as soon as it is on the wire, not with the whole batch.
    if (begun && at.next_end > 0 && !pending_.empty()) DropPendingLocked();
    stall_deadline = Clock::now() + deadline;
    SkipSent(pieces, at.index, static_cast<std::size_t>(n));
  }
  DropPendingLocked();
  return {};
}

bool SocketConnection::PrependPendingLocked(std::vector<::iovec>& pieces,
                                            std::vector<std::size_t>& ends) {
  const std::string_view pending = pendingLocked();
  if (pending.empty()) return false;
  pieces.insert(pieces.begin(), ::iovec{const_cast<char*>(pending.data()), pending.size()});
  for (auto& end : ends) end += pending.size();
  ends.insert(ends.begin(), pending.size());
  return true;
}

void SocketConnection::DropPendingLocked() {
  std::string().swap(pending_);
  pending_start_ = 0;
}

Error SocketConnection::StalledLocked(const std::vector<::iovec>& pieces,
                                      const std::vector<std::size_t>& ends, const SendProgress& at,
                                      bool begun) {
  const std::size_t frame_start = at.next_end == 0 ? 0 : ends[at.next_end - 1];
  const bool cut = at.sent > frame_start || (at.next_end == 0 && begun);
  KeepRestLocked(pieces, at.index, cut ? ends[at.next_end] - at.sent : 0);
  return Error(std::string(kStalledWrite));
}

void SocketConnection::KeepRestLocked(const std::vector<::iovec>& pieces, std::size_t index,
                                      std::size_t rest) {
  // The pieces may point into pending_ itself: build the rest aside.
  std::string kept;
  kept.reserve(rest);
  for (; index < pieces.size() && kept.size() < rest; ++index) {
    const std::size_t take = std::min(rest - kept.size(), pieces[index].iov_len);
    kept.append(static_cast<const char*>(pieces[index].iov_base), take);
  }
  pending_ = std::move(kept);
  pending_start_ = 0;
}

Error SocketConnection::SendFramesLocked(const std::vector<std::string_view>& payloads,
                                         Opcode opcode, std::chrono::milliseconds deadline) {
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

Error SocketConnection::WriteBatch(const std::vector<std::string>& texts,
                                   std::chrono::milliseconds deadline) {
  std::vector<std::string_view> payloads(texts.begin(), texts.end());
  std::lock_guard lock(write_mu_);
  return SendFramesLocked(payloads, Opcode::Text, deadline);
}

Connection::TryWriteResult SocketConnection::TryWrite(std::string& text,
                                                      std::chrono::milliseconds) {
  std::unique_lock lock(write_mu_, std::try_to_lock);
  if (!lock.owns_lock()) return {};
  if (stopped_) return {false, false, Error(Reason())};
  if (close_sent_ || !pendingLocked().empty()) return {};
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
    pending_start_ = 0;
  } else {
    pending_ = std::move(text);
    pending_start_ = sent - header_size;
  }
  return {true, true, {}};
}

// A control frame that cannot go out ends the connection: there is no later moment to send it.
Error SocketConnection::SendControl(Opcode opcode, std::string_view payload) {
  std::lock_guard lock(write_mu_);
  if (auto err = SendFramesLocked({payload}, opcode, limits_.control_deadline)) {
    Finish(err.message());
    return Error(Reason());
  }
  return {};
}

Error SocketConnection::SendClose(std::uint16_t code) {
  std::lock_guard lock(write_mu_);
  if (stopped_ || close_sent_.exchange(true)) return {};
  std::string frame = CloseFrame(code);
  std::vector<::iovec> pieces{{frame.data(), frame.size()}};
  std::vector<std::size_t> ends{frame.size()};
  if (auto err = SendLocked(pieces, ends, limits_.control_deadline)) {
    Finish(err.message());
    return Error(Reason());
  }
  return {};
}

void SocketConnection::Close(std::chrono::milliseconds deadline, std::uint16_t code,
                             std::string_view reason) {
  if (stopped_) return;
  const auto until = Clock::now() + deadline;
  {
    std::lock_guard lock(write_mu_);
    if (stopped_) return;
    if (!close_sent_.exchange(true)) {
      // After the rest of a frame a write left cut, if any.
      std::string frame = CloseFrame(code, reason);
      std::vector<::iovec> pieces{{frame.data(), frame.size()}};
      std::vector<std::size_t> ends{frame.size()};
      if (auto err = SendLocked(pieces, ends, deadline)) {
        Finish(err.message());
        return;
      }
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
