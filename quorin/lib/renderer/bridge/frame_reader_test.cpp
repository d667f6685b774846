// The reading state machine on hand-made streams: each case is fed whole, then byte by byte, and
// must give the same events both ways.
#include "quorin/lib/renderer/bridge/frame_reader.h"
#include "quorin/lib/renderer/bridge/page_frame_for_testing.h"

#include <gtest/gtest.h>

#include <array>

namespace quorin::renderer::bridge {
namespace {

using namespace std::string_literals;

using testing::PageFrame;

// The events until the input runs out, one line each.
std::vector<std::string> Events(FrameReader& reader) {
  // The loop ends because every event other than NeedMore either consumes a frame or ends the
  // reader, and an ended reader answers NeedMore. Frames after a close or a fault therefore add no
  // line.
  std::vector<std::string> out;
  for (;;) {
    FrameEvent event = reader.Next();
    switch (event.kind) {
      case FrameEvent::Kind::NeedMore: return out;
      case FrameEvent::Kind::Message:
        // The kind goes into the line, so a message with the right bytes but the wrong type still
        // fails the comparison.
        out.push_back((event.binary ? "binary " : "text ") + event.text);
        break;
      case FrameEvent::Kind::Ping: out.push_back("ping " + event.text); break;
      case FrameEvent::Kind::Pong: out.push_back("pong"); break;
      case FrameEvent::Kind::Close: out.push_back("close " + std::to_string(event.code)); break;
      case FrameEvent::Kind::Fault:
        out.push_back("fault " + std::to_string(event.code) + " " + event.why);
        break;
    }
  }
}

TEST(FrameReaderTest, StreamsGiveTheirEventsWholeOrByteByByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;
  };
  // In the split case 0xc3 ends one fragment and 0xa9 starts the next. Neither fragment is valid
  // UTF-8 alone, so the case passes only if the check waits for the joined message.
  const std::string e_acute = "\xc3\xa9";
  // The s suffix keeps zero bytes in the literals, which a plain C string would end at. The close
  // reason "bye" stands in a literal of its own because its b would otherwise be read as another
  // hex digit of \xe8. Close codes are big-endian: 0x0f 0xa0 is 4000 and 0x03 0xee is 1006.
  const Case cases[] = {
      {"text and binary",
       PageFrame(Opcode::Text, "hi") + PageFrame(Opcode::Binary, "\xff\x00"s),
       {"text hi", "binary \xff\x00"s}},
      {"empty message", PageFrame(Opcode::Text, ""), {"text "}},
      {"fragments with control frames between",
       PageFrame(Opcode::Text, "a", false) + PageFrame(Opcode::Ping, "p") +
           PageFrame(Opcode::Continuation, "b", false) + PageFrame(Opcode::Pong, "") +
           PageFrame(Opcode::Continuation, "c"),
       {"ping p", "pong", "text abc"}},
      {"UTF-8 split across fragments",
       PageFrame(Opcode::Text, "caf\xc3"s, false) + PageFrame(Opcode::Continuation, "\xa9"s),
       {"text caf" + e_acute}},
      {"empty fragments",
       PageFrame(Opcode::Text, "", false) + PageFrame(Opcode::Continuation, "", false) +
           PageFrame(Opcode::Continuation, "x"),
       {"text x"}},
      {"16-bit length",
       PageFrame(Opcode::Text, std::string(300, 'z')),
       {"text " + std::string(300, 'z')}},
      {"close with code and reason",
       PageFrame(Opcode::Close,
                 "\x03\xe8"
                 "bye"s) +
           PageFrame(Opcode::Text, "after"),
       {"close 1000"}},
      {"close without code", PageFrame(Opcode::Close, ""), {"close 0"}},
      {"application close code", PageFrame(Opcode::Close, "\x0f\xa0"s), {"close 4000"}},
      // Faults end the stream: nothing after them is reported.
      {"invalid UTF-8 across fragments",
       PageFrame(Opcode::Text, "\xc3"s, false) + PageFrame(Opcode::Continuation, "A"),
       {"fault 1007 invalid UTF-8 in a text message"}},
      {"binary need not be UTF-8 but text must",
       PageFrame(Opcode::Binary, "\xc3"s) + PageFrame(Opcode::Text, "\xc3"s),
       {"binary \xc3"s, "fault 1007 invalid UTF-8 in a text message"}},
      {"continuation first",
       PageFrame(Opcode::Continuation, "x") + PageFrame(Opcode::Text, "never"),
       {"fault 1002 continuation frame without a message"}},
      {"new message inside a fragmented one",
       PageFrame(Opcode::Text, "a", false) + PageFrame(Opcode::Binary, "b"),
       {"fault 1002 new message inside a fragmented one"}},
      {"fragmented close", "\x08\x80"s + "\0\0\0\0"s, {"fault 1002 bad control frame"}},
      {"message too big at once",
       PageFrame(Opcode::Text, std::string(401, 'x')),
       {"fault 1009 message too big"}},
      {"message too big in fragments",
       PageFrame(Opcode::Text, std::string(200, 'x'), false) +
           PageFrame(Opcode::Continuation, std::string(201, 'x')),
       {"fault 1009 message too big"}},
      {"exactly the largest",
       PageFrame(Opcode::Text, std::string(200, 'x'), false) +
           PageFrame(Opcode::Continuation, std::string(200, 'x')),
       {"text " + std::string(400, 'x')}},
      {"one-byte close payload", PageFrame(Opcode::Close, "\x03"s), {"fault 1002 bad close frame"}},
      {"reserved close code", PageFrame(Opcode::Close, "\x03\xee"s), {"fault 1002 bad close code"}},
      {"close reason not UTF-8",
       PageFrame(Opcode::Close, "\x03\xe8\xc3"s),
       {"fault 1007 bad close reason"}},
      {"unmasked after a message",
       PageFrame(Opcode::Text, "ok") + "\x81\x01x"s,
       {"text ok", "fault 1002 unmasked frame"}},
      {"incomplete frame waits",
       PageFrame(Opcode::Text, "whole") + PageFrame(Opcode::Text, "cut").substr(0, 7),
       {"text whole"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size cases are built around this limit of 400: 401 bytes at once and 200 + 201 in
    // fragments are refused, while 200 + 200 just fits.
    FrameReader whole(400);
    whole.Feed(c.bytes);
    EXPECT_EQ(Events(whole), c.events);

    // A fresh reader is needed, since many cases leave the first one ended or in the middle of a
    // frame.
    FrameReader split(400);
    std::vector<std::string> events;
    for (char byte : c.bytes) {
      split.Feed(std::string_view(&byte, 1));
      // Draining after each byte stops the parser at every possible cut: inside the length, the
      // mask and the payload. A fault is still listed once, although the remaining bytes go on
      // being fed.
      for (auto& event : Events(split)) events.push_back(std::move(event));
    }
    EXPECT_EQ(events, c.events);
  }
}

// A message too big for one read of the socket is the buffer's whole content once in, and is
// handed over as it is; what is around it must not get into it.
TEST(FrameReaderTest, BigMessagesInOneFrameArriveWhole) {
  // Well above the reader's 64 KiB read chunk, which a frame must exceed for its buffer to be
  // handed over as the message.
  const std::string big(200 * 1024, 'q');
  std::string bad = big;
  // A lead byte with nothing after it, in the last place, so that only a check reaching the very
  // end of the payload finds it.
  bad.back() = '\xc3';
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;
  };
  // The first, second and last cases end with the big frame and take the path that reuses the
  // buffer. In the second, 7 bytes of the small frame and 14 of the big one's header must be cut
  // from the front. In the third, bytes follow the big frame, so its payload is copied out and the
  // small frame stays in the buffer.
  const Case cases[] = {
      {"alone", PageFrame(Opcode::Text, big), {"text " + big}},
      {"after a small one",
       PageFrame(Opcode::Text, "a") + PageFrame(Opcode::Text, big),
       {"text a", "text " + big}},
      {"before a small one",
       PageFrame(Opcode::Binary, big) + PageFrame(Opcode::Text, "z"),
       {"binary " + big, "text z"}},
      {"invalid UTF-8",
       PageFrame(Opcode::Text, bad),
       {"fault 1007 invalid UTF-8 in a text message"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReader reader(1 << 20);
    reader.Feed(c.bytes);
    EXPECT_EQ(Events(reader), c.events);
    // Holds after the UTF-8 fault too, because the reader moves past a frame before it checks the
    // text.
    EXPECT_EQ(reader.buffered(), 0u);
    // Then the next message as usual.
    reader.Feed(PageFrame(Opcode::Text, "next"));
    // rfind from position 0 is a test for a prefix. A faulted reader would report nothing for the
    // next message, so only the other cases go on; they show that the buffer and its start were
    // reset together.
    if (c.events.back().rfind("fault", 0) != 0) {
      EXPECT_EQ(Events(reader), std::vector<std::string>{"text next"});
    }
  }
}

// Before the payload of a data frame is in, the reader says how big its message will be, so that
// the connection can wait for room for it rather than take it in and then find none.
TEST(FrameReaderTest, AnIncompleteDataFrameTellsTheSizeOfItsMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t message_bytes;
  };
  const std::string fragment = PageFrame(Opcode::Text, std::string(200, 'x'), false);
  // A 300-byte payload has an 8-byte header (2 + 2 for the length + 4 for the mask), so a cut at 8
  // leaves the header alone, 100 leaves 92 payload bytes, and 3 falls inside the length. The
  // continuation adds up to 200 + 150 = 350.
  const Case cases[] = {
      {"first frame, header only", PageFrame(Opcode::Text, std::string(300, 'x')).substr(0, 8),
       300},
      {"first frame, part of the payload",
       PageFrame(Opcode::Binary, std::string(300, 'x')).substr(0, 100), 300},
      {"continuation counts the fragments before it",
       fragment + PageFrame(Opcode::Continuation, std::string(150, 'y')).substr(0, 8), 350},
      {"a control frame is no message",
       PageFrame(Opcode::Ping, std::string(100, 'p')).substr(0, 10), 0},
      {"header not complete", PageFrame(Opcode::Text, std::string(300, 'x')).substr(0, 3), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReader reader(400);
    reader.Feed(c.bytes);
    // One call is enough even with a whole fragment in front: Next joins it without an event and
    // loops on to the incomplete frame.
    FrameEvent event = reader.Next();
    ASSERT_EQ(event.kind, FrameEvent::Kind::NeedMore);
    EXPECT_EQ(event.message_bytes, c.message_bytes);
  }
}

TEST(FrameReaderTest, BytesReadWithTheHandshakeComeFirst) {
  // The first part is not final, so the message has to be joined from the constructor's bytes and
  // the fed ones. Losing or reordering either would change the single expected line.
  FrameReader reader(64, PageFrame(Opcode::Text, "early", false));
  reader.Feed(PageFrame(Opcode::Continuation, " and late"));
  EXPECT_EQ(Events(reader), std::vector<std::string>{"text early and late"});
  EXPECT_EQ(reader.buffered(), 0u);
}

}  // namespace
}  // namespace quorin::renderer::bridge
