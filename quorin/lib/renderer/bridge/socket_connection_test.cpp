// A SocketConnection over one end of a socket pair; the test plays the page on the other end,
// byte by byte.
#include "quorin/lib/renderer/bridge/socket_connection.h"
#include "quorin/lib/renderer/bridge/page_frame_for_testing.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

using testing::PageFrame;

// Checks a SocketConnection from both sides: what its calls return, and the exact bytes it puts on
// the wire. SetUp makes the pair, Open hands fds_[0] to the connection, and the test then writes
// raw frames into fds_[1] and reads the replies there under a time limit. Where both ends must
// move at once, one of them runs in a std::async task or a thread. The end callback adds to
// ended_, which is atomic because the callback may come from such a thread, and several tests
// require it to fire exactly once.
class SocketConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    if (!connection_ && fds_[0] >= 0) ::close(fds_[0]);  // else the connection closes it
    // Reset here and not left to the fixture's destructor: ended_ is declared after connection_
    // and would be destroyed first, while the end callback still refers to it.
    connection_.reset();
    if (fds_[1] >= 0) ::close(fds_[1]);
    // With both set to -1, a TearDown that follows a failed socketpair closes nothing, and no
    // descriptor is closed twice.
    fds_[0] = fds_[1] = -1;
  }

  // From here on the connection owns fds_[0], so call this once per socket pair. `received` stands
  // for bytes that were read before the connection existed; they are parsed ahead of anything the
  // socket delivers.
  void Open(SocketConnection::Limits limits = {}, std::string received = {}) {
    connection_ = SocketConnection::New(
        fds_[0], "127.0.0.1:40000", std::move(received), [this](SocketConnection*) { ended_++; },
        limits);
  }

  // MSG_NOSIGNAL turns a send to a closed peer into an error the assertion reports, where SIGPIPE
  // would kill the test program. A failed ASSERT leaves only this helper; the test goes on.
  void PageSends(const std::string& bytes) {
    ASSERT_EQ(::send(fds_[1], bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // Exactly `size` bytes from the page's end, eventually within 2 s; fewer if the socket ends.
  std::string PageReceives(std::size_t size) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (out.size() < size && std::chrono::steady_clock::now() < until) {
      pollfd descriptor{fds_[1], POLLIN, 0};
      // Waiting in slices of 50 ms lets the loop look at the deadline again; a timeout or an
      // interrupted poll simply tries once more.
      if (::poll(&descriptor, 1, 50) <= 0) continue;
      char buffer[65536];
      // Asks for no more than is still missing, so that later bytes stay in the socket for the
      // next PageReceives or PageSeesEnd.
      const ssize_t n = ::recv(fds_[1], buffer, std::min(size - out.size(), sizeof buffer), 0);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  // True when the page's end sees the connection closed, eventually within 2 s.
  bool PageSeesEnd() {
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < until) {
      pollfd descriptor{fds_[1], POLLIN, 0};
      if (::poll(&descriptor, 1, 50) <= 0) continue;
      char buffer[4096];
      // Data still queued is read and thrown away until the end shows. An orderly close gives 0
      // and a reset gives -1; both count as the end.
      if (::recv(fds_[1], buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
  }

  int fds_[2] = {-1, -1};
  std::shared_ptr<SocketConnection> connection_;
  std::atomic<int> ended_{0};
};

TEST_F(SocketConnectionTest, FragmentsMakeOneMessageAndPingsAreAnsweredBetweenThem) {
  Open({}, PageFrame(Opcode::Text, "{\"type\":", false));  // bytes read with the handshake
  // The ping sits between two fragments of the text message, and Read must answer it without
  // disturbing the message being assembled.
  PageSends(PageFrame(Opcode::Ping, "p1") + PageFrame(Opcode::Continuation, "\"call\"", false) +
            PageFrame(Opcode::Continuation, "}") + PageFrame(Opcode::Binary, "two"));
  ReadResult first = connection_->Read();
  EXPECT_EQ(first.kind, ReadResult::Kind::Message);
  EXPECT_EQ(first.text, "{\"type\":\"call\"}");
  EXPECT_EQ(connection_->Read().text, "two");
  EXPECT_EQ(PageReceives(4), "\x8a\x02p1"s);
}

TEST_F(SocketConnectionTest, MalformedInputFailsTheConnectionWithItsCloseCode) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string close_frame;
    std::string error;
  };
  // Each expected close frame is 0x88, length 2 and a big-endian code: 0x03ea is 1002, 0x03ef is
  // 1007, 0x03f1 is 1009. With max_message at 16, a single frame of 17 bytes is one too many, and
  // two fragments of 10 pass singly but make 20 together. The close code 0x03ed is 1005, which may
  // not appear in a frame.
  const Case cases[] = {
      {"unmasked", "\x81\x02hi"s, "\x88\x02\x03\xea"s, "unmasked frame"},
      {"text not UTF-8", PageFrame(Opcode::Text, "\xc0\xaf"), "\x88\x02\x03\xef"s,
       "invalid UTF-8 in a text message"},
      {"too big", PageFrame(Opcode::Text, std::string(17, 'x')), "\x88\x02\x03\xf1"s,
       "message too big"},
      {"fragments too big",
       PageFrame(Opcode::Text, std::string(10, 'x'), false) +
           PageFrame(Opcode::Continuation, std::string(10, 'x')),
       "\x88\x02\x03\xf1"s, "message too big"},
      {"continuation first", PageFrame(Opcode::Continuation, "x"), "\x88\x02\x03\xea"s,
       "continuation frame without a message"},
      {"message inside a message",
       PageFrame(Opcode::Text, "a", false) + PageFrame(Opcode::Text, "b"), "\x88\x02\x03\xea"s,
       "new message inside a fragmented one"},
      {"bad close code", PageFrame(Opcode::Close, "\x03\xed"s), "\x88\x02\x03\xea"s,
       "bad close code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs its own socket pair and connection, since the failure ends them. gtest's
    // own TearDown cleans up after the last case.
    TearDown();
    SetUp();
    ended_ = 0;
    Open({.max_message = 16});
    PageSends(c.bytes);
    ReadResult read = connection_->Read();
    EXPECT_EQ(read.kind, ReadResult::Kind::Failed);
    EXPECT_EQ(read.error.message(), c.error);
    EXPECT_EQ(PageReceives(c.close_frame.size()), c.close_frame);
    EXPECT_TRUE(PageSeesEnd());
    EXPECT_EQ(ended_, 1);
    // A write after the failure reports the original reason, not a general "closed" error.
    EXPECT_EQ(connection_->Write("late", 1s).message(), c.error);
  }
}

TEST_F(SocketConnectionTest, PageCloseIsAnsweredWithItsCode) {
  Open();
  // The literal is split because a hex escape swallows every hex digit after it, and the b of
  // "bye" is one. The answer repeats only the code, 0x03e9 or 1001, without the reason text.
  PageSends(PageFrame(Opcode::Close,
                      "\x03\xe9"
                      "bye"s));
  EXPECT_EQ(connection_->Read().kind, ReadResult::Kind::Closed);
  EXPECT_EQ(PageReceives(4), "\x88\x02\x03\xe9"s);
  EXPECT_TRUE(PageSeesEnd());
  EXPECT_EQ(ended_, 1);
  connection_->Close(1s, 1000, {});  // already over: returns at once
}

// The session decides from the size in the header whether it has room; the payload is read only
// once it has said yes. Messages already whole in the buffer are not asked about.
TEST_F(SocketConnectionTest, AMessageStillToComeIsAdmittedBeforeItsPayloadIsRead) {
  Open();
  const std::string big(100 * 1024, 'b');
  const std::string frame = PageFrame(Opcode::Text, big);
  std::vector<std::size_t> asked;
  connection_->SetAdmission([&](std::size_t bytes) {
    // The sizes asked about are payload sizes, so the one entry expected below is 102400, without
    // the header.
    asked.push_back(bytes);
    PageSends(frame.substr(100));  // only now, so the reader cannot have taken it in before
    return true;
  });
  // A frame header takes at most 14 bytes, so the first 100 bytes of the big frame hold its whole
  // header and the start of its payload.
  PageSends(PageFrame(Opcode::Text, "small") + frame.substr(0, 100));
  EXPECT_EQ(connection_->Read().text, "small");
  EXPECT_EQ(connection_->Read().text, big);
  EXPECT_EQ(asked, std::vector<std::size_t>{big.size()});
}

TEST_F(SocketConnectionTest, AMessageRefusedAdmissionEndsTheRead) {
  Open();
  connection_->SetAdmission([](std::size_t) { return false; });
  // Twenty bytes are enough to announce a message of 1000 bytes but not to complete it, so the
  // admission callback has to be asked.
  PageSends(PageFrame(Opcode::Text, std::string(1000, 'x')).substr(0, 20));
  const ReadResult read = connection_->Read();
  EXPECT_EQ(read.kind, ReadResult::Kind::Failed);
  EXPECT_EQ(read.error.message(), "the session has ended");
}

TEST_F(SocketConnectionTest, WritesAreUnmaskedTextFramesInOrder) {
  Open();
  EXPECT_FALSE(connection_->Write("hi", 1s));
  std::string there = "there";
  const auto tried = connection_->TryWrite(there, 1s);
  EXPECT_TRUE(tried.taken);
  EXPECT_FALSE(tried.needs_flush);
  EXPECT_FALSE(connection_->WriteBatch({"a", std::string(300, 'b')}, 1s));
  // Headers are 2 bytes up to a payload of 125, hence 4, 7 and 3 bytes for the short messages. The
  // 300-byte one needs the 0x7e form with a 16-bit length, 0x012c, which makes 304.
  EXPECT_EQ(PageReceives(4 + 7 + 3 + 304),
            "\x81\x02hi\x81\x05there\x81\x01"
            "a\x81\x7e\x01\x2c"s +
                std::string(300, 'b'));
}

TEST_F(SocketConnectionTest, WhatTryWriteLeavesGoesOutBeforeTheNextBatch) {
  // A small send buffer makes sure that the kernel cannot take the 1 MiB frame whole while nobody
  // reads.
  const int small = 4096;
  ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  Open();
  const std::string big(1 << 20, 'x');
  std::string sent = big;  // the connection may keep it for its rest
  const auto tried = connection_->TryWrite(sent, 2s);
  ASSERT_TRUE(tried.taken);
  EXPECT_TRUE(tried.needs_flush);
  std::string next = "next";
  EXPECT_FALSE(connection_->TryWrite(next, 2s).taken);  // the rest must go first

  // The page starts reading only now; before this the rest of the big frame had nowhere to go. The
  // count is 10 header bytes, the payload, and 6 bytes for "next".
  auto page =
      std::async(std::launch::async, [this, &big] { return PageReceives(10 + big.size() + 6); });
  EXPECT_FALSE(connection_->WriteBatch({"next"}, 2s));
  EXPECT_EQ(page.get(), "\x81\x7f\x00\x00\x00\x00\x00\x10\x00\x00"s + big + "\x81\x04next");
}

// The write gives up inside its frame; the close frame follows the rest of that frame, so that a
// page that reads again gets a well-formed stream and the reason.
TEST_F(SocketConnectionTest,
       PageThatStopsReadingMissesTheWriteDeadlineAndGetsTheCloseFrameAfterTheFrame) {
  Open();
  // Far more than the socket buffers hold by default, so with no reader the write stalls in the
  // middle of the frame.
  const std::string big(8 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(connection_->Write(big, 100ms).message(), "write deadline exceeded");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(ended_, 0);  // still up, for the close frame

  // Length 0x0a is 10: two bytes for the code 0x03f0, or 1008, and eight for the reason.
  const std::string close_frame =
      "\x88\x0a\x03\xf0"
      "stalled!"s;
  auto page = std::async(std::launch::async,
                         [&] { return PageReceives(10 + big.size() + close_frame.size()); });
  // Close blocks until the page answers, and the answer is sent only after the received bytes are
  // checked, so it needs its own thread.
  std::thread closer([this] { connection_->Close(2s, 1008, "stalled!"); });
  const std::string received = page.get();
  EXPECT_EQ(received.substr(0, 10), "\x81\x7f\x00\x00\x00\x00\x00\x80\x00\x00"s);
  EXPECT_EQ(received.size(), 10 + big.size() + close_frame.size());
  EXPECT_EQ(received.substr(10 + big.size()), close_frame);
  PageSends(PageFrame(Opcode::Close, "\x03\xf0"s));
  closer.join();
  EXPECT_EQ(ended_, 1);
}

// A page that reads slowly, but reads, is given the deadline anew after every piece it takes.
TEST_F(SocketConnectionTest, SlowPageThatKeepsReadingMeetsTheDeadline) {
  const int small = 4096;
  ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  Open();
  const std::string big(1 << 20, 'x');
  auto page = std::async(std::launch::async, [&] {
    std::string out;
    // Slower in all than the deadline: 64 pieces of 16 KiB, 20 ms apart.
    while (out.size() < 10 + big.size()) {
      std::this_thread::sleep_for(20ms);  // the load's shape: a slow reader
      const std::string piece =
          PageReceives(std::min<std::size_t>(16 * 1024, 10 + big.size() - out.size()));
      if (piece.empty()) break;
      out += piece;
    }
    return out;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connection_->Write(big, 500ms));
  // Taking longer than 500 ms without an error shows that the limit applies to each stall and not
  // to the whole message.
  EXPECT_GT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(page.get().size(), 10 + big.size());
}

TEST_F(SocketConnectionTest, CloseWaitsForTheAnswerReadingItselfWhenNobodyReads) {
  Open();
  auto closing = std::async(std::launch::async, [this] { connection_->Close(2s, 1000, {}); });
  EXPECT_EQ(PageReceives(4), "\x88\x02\x03\xe8"s);
  // The close frame is out, yet Close must still be waiting for the page's answer.
  EXPECT_EQ(closing.wait_for(50ms), std::future_status::timeout);
  // A late message is dropped; the answer ends the connection.
  PageSends(PageFrame(Opcode::Text, "late") + PageFrame(Opcode::Close, "\x03\xe8"s));
  EXPECT_EQ(closing.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(connection_->Read().kind, ReadResult::Kind::Failed);
}

TEST_F(SocketConnectionTest, CloseGivesUpOnASilentPage) {
  Open();
  // The reader must get the reason Close gave up, whether it enters Read before or after that
  // moment.
  std::thread reader(
      [this] { EXPECT_EQ(connection_->Read().error.message(), "close deadline exceeded"); });
  const auto start = std::chrono::steady_clock::now();
  connection_->Close(100ms, 1000, {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  reader.join();
  EXPECT_EQ(ended_, 1);
  EXPECT_TRUE(PageSeesEnd());
}

TEST_F(SocketConnectionTest, FinishFromAnotherThreadWakesTheReader) {
  Open();
  auto read = std::async(std::launch::async, [this] { return connection_->Read(); });
  EXPECT_EQ(read.wait_for(50ms), std::future_status::timeout);
  connection_->Finish("the server has stopped");
  // The second call must change nothing: the first reason stays and the end is reported once.
  connection_->Finish("again");
  ASSERT_EQ(read.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(read.get().error.message(), "the server has stopped");
  EXPECT_EQ(ended_, 1);
}

TEST_F(SocketConnectionTest, QuietPageIsPingedThenDropped) {
  Open({.idle = 300ms});
  auto read = std::async(std::launch::async, [this] { return connection_->Read(); });
  // An empty ping: 0x89 and length 0. The page stays silent, so the read then fails.
  EXPECT_EQ(PageReceives(2), "\x89\x00"s);
  ASSERT_EQ(read.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(read.get().error.message(), "timeout");
  EXPECT_TRUE(PageSeesEnd());
}

TEST_F(SocketConnectionTest, AnsweredPingKeepsThePage) {
  Open({.idle = 300ms});
  auto read = std::async(std::launch::async, [this] { return connection_->Read(); });
  EXPECT_EQ(PageReceives(2), "\x89\x00"s);
  PageSends(PageFrame(Opcode::Pong, ""));
  EXPECT_EQ(PageReceives(2), "\x89\x00"s);  // pinged again after the next quiet spell
  // Read never returned for the pong; this message is the first thing it hands over.
  PageSends(PageFrame(Opcode::Text, "still here"));
  ASSERT_EQ(read.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(read.get().text, "still here");
}

}  // namespace
}  // namespace quorin::renderer::bridge
