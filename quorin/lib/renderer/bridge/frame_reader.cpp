#include "quorin/lib/renderer/bridge/frame_reader.h"

namespace quorin::renderer::bridge {
namespace {

constexpr std::size_t kCompactAt = 64 * 1024;  // consumed input dropped from the buffer from here
constexpr std::size_t kKeepCapacity = 1024 * 1024;

}  // namespace

FrameReader::FrameReader(std::size_t max_message, std::string received)
    : max_message_(max_message), in_(std::move(received)) {}

void FrameReader::Feed(std::string_view bytes) {
  Compact(bytes.size());
  in_.append(bytes);
}

void FrameReader::Compact(std::size_t need) {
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
}

FrameEvent FrameReader::Fault(std::uint16_t code, const char* why) {
  ended_ = true;
  FrameEvent event;
  event.kind = FrameEvent::Kind::Fault;
  event.code = code;
  event.why = why;
  return event;
}

FrameEvent FrameReader::Next() {
  while (!ended_) {
    const std::string_view available(in_.data() + in_start_, in_.size() - in_start_);
    const ParsedHeader parsed = ParseClientHeader(available);
    if (parsed.fault) return Fault(parsed.fault->code, parsed.fault->why);
    if (!parsed.header) return {};
    const FrameHeader& header = *parsed.header;
    const bool data = header.opcode == Opcode::Text || header.opcode == Opcode::Binary ||
                      header.opcode == Opcode::Continuation;
    if (data) {
      // Refused from the header on, before its payload is buffered.
      const std::size_t before = header.opcode == Opcode::Continuation ? message_.size() : 0;
      if (header.length > max_message_ - before) return Fault(kCloseTooBig, "message too big");
    }
    const std::size_t frame_size = header.header_size + static_cast<std::size_t>(header.length);
    if (available.size() < frame_size) {
      FrameEvent more;
      more.need = frame_size - available.size();
      if (data) {
        more.message_bytes = (header.opcode == Opcode::Continuation ? message_.size() : 0) +
                             static_cast<std::size_t>(header.length);
      }
      return more;
    }
    char* payload_data = in_.data() + in_start_ + header.header_size;
    const auto length = static_cast<std::size_t>(header.length);
    Unmask(payload_data, length, header.mask);
    const std::size_t frame_start = in_start_;
    in_start_ += frame_size;
    const std::string_view payload(payload_data, length);

    // A whole message in one frame, last in the buffer (as a big one is: the buffer is filled
    // for exactly its rest): the buffer becomes the message, with its header moved out of the
    // way, rather than a second buffer being allocated for it.
    if ((header.opcode == Opcode::Text || header.opcode == Opcode::Binary) && header.fin &&
        !in_message_ && in_start_ == in_.size() && length > kReadChunk) {
      if (header.opcode == Opcode::Text && !IsValidUtf8(payload)) {
        return Fault(kCloseBadPayload, "invalid UTF-8 in a text message");
      }
      FrameEvent event;
      event.kind = FrameEvent::Kind::Message;
      event.binary = header.opcode == Opcode::Binary;
      event.text = std::move(in_);
      event.text.erase(0, frame_start + header.header_size);
      in_ = std::string();
      in_start_ = 0;
      return event;
    }

    FrameEvent event;
    switch (header.opcode) {
      case Opcode::Text:
      case Opcode::Binary:
      case Opcode::Continuation:
        if (header.opcode == Opcode::Continuation) {
          if (!in_message_) return Fault(kCloseProtocolError, "continuation frame without a message");
          message_.append(payload);
        } else {
          if (in_message_) return Fault(kCloseProtocolError, "new message inside a fragmented one");
          message_.assign(payload);
          message_is_text_ = header.opcode == Opcode::Text;
        }
        in_message_ = !header.fin;
        if (in_message_) continue;
        if (message_is_text_ && !IsValidUtf8(message_)) {
          return Fault(kCloseBadPayload, "invalid UTF-8 in a text message");
        }
        event.kind = FrameEvent::Kind::Message;
        event.binary = !message_is_text_;
        event.text = std::move(message_);
        message_.clear();
        // A big message leaves a big buffer behind: free it now rather than at the next read,
        // which may be a while off (a session at its budget reads nothing).
        if (in_start_ == in_.size()) Compact(0);
        return event;
      case Opcode::Ping:
        event.kind = FrameEvent::Kind::Ping;
        event.text.assign(payload);
        return event;
      case Opcode::Pong:
        event.kind = FrameEvent::Kind::Pong;
        return event;
      case Opcode::Close:
        if (auto fault = CheckClosePayload(payload, event.code)) return Fault(fault->code, fault->why);
        ended_ = true;
        event.kind = FrameEvent::Kind::Close;
        return event;
    }
  }
  return {};
}

}  // namespace quorin::renderer::bridge
