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
    if (IsData(header.opcode) && header.length > max_message_ - MessageBefore(header)) {
      // Refused from the header on, before its payload is buffered.
      return Fault(kCloseTooBig, "message too big");
    }
    if (auto more = AwaitPayload(header, available.size())) return *more;

    const std::size_t frame_start = in_start_;
    const std::string_view payload = TakePayload(header);
    if (IsWholeBufferedMessage(header)) return BufferAsMessage(header, frame_start, payload);
    if (!IsData(header.opcode)) return ControlEvent(header.opcode, payload);
    if (auto message = JoinFragment(header, payload)) return *message;
  }
  return {};
}

bool FrameReader::IsData(Opcode opcode) {
  return opcode == Opcode::Text || opcode == Opcode::Binary || opcode == Opcode::Continuation;
}

std::size_t FrameReader::MessageBefore(const FrameHeader& header) const {
  return header.opcode == Opcode::Continuation ? message_.size() : 0;
}

std::optional<FrameEvent> FrameReader::AwaitPayload(const FrameHeader& header,
                                                    std::size_t available) const {
  const std::size_t frame_size = header.header_size + static_cast<std::size_t>(header.length);
  if (available >= frame_size) return std::nullopt;
  FrameEvent more;
  more.need = frame_size - available;
  if (IsData(header.opcode)) {
    more.message_bytes = MessageBefore(header) + static_cast<std::size_t>(header.length);
  }
  return more;
}

std::string_view FrameReader::TakePayload(const FrameHeader& header) {
  char* payload = in_.data() + in_start_ + header.header_size;
  const auto length = static_cast<std::size_t>(header.length);
  Unmask(payload, length, header.mask);
  in_start_ += header.header_size + length;
  return {payload, length};
}

// A whole message in one frame, last in the buffer (as a big one is: the buffer is filled for
// exactly its rest).
bool FrameReader::IsWholeBufferedMessage(const FrameHeader& header) const {
  return (header.opcode == Opcode::Text || header.opcode == Opcode::Binary) && header.fin &&
         !in_message_ && in_start_ == in_.size() && header.length > kReadChunk;
}

// The buffer becomes the message, with its header moved out of the way, rather than a second
// buffer being allocated for it.
FrameEvent FrameReader::BufferAsMessage(const FrameHeader& header, std::size_t frame_start,
                                        std::string_view payload) {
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

std::optional<FrameEvent> FrameReader::JoinFragment(const FrameHeader& header,
                                                    std::string_view payload) {
  if (header.opcode == Opcode::Continuation) {
    if (!in_message_) return Fault(kCloseProtocolError, "continuation frame without a message");
    message_.append(payload);
  } else {
    if (in_message_) return Fault(kCloseProtocolError, "new message inside a fragmented one");
    message_.assign(payload);
    message_is_text_ = header.opcode == Opcode::Text;
  }
  in_message_ = !header.fin;
  if (in_message_) return std::nullopt;
  if (message_is_text_ && !IsValidUtf8(message_)) {
    return Fault(kCloseBadPayload, "invalid UTF-8 in a text message");
  }
  FrameEvent event;
  event.kind = FrameEvent::Kind::Message;
  event.binary = !message_is_text_;
  event.text = std::move(message_);
  message_.clear();
  // A big message leaves a big buffer behind: free it now rather than at the next read, which may
  // be a while off (a session at its budget reads nothing).
  if (in_start_ == in_.size()) Compact(0);
  return event;
}

FrameEvent FrameReader::ControlEvent(Opcode opcode, std::string_view payload) {
  FrameEvent event;
  switch (opcode) {
    case Opcode::Ping:
      event.kind = FrameEvent::Kind::Ping;
      event.text.assign(payload);
      break;
    case Opcode::Pong: event.kind = FrameEvent::Kind::Pong; break;
    case Opcode::Close:
      if (auto fault = CheckClosePayload(payload, event.code))
        return Fault(fault->code, fault->why);
      ended_ = true;
      event.kind = FrameEvent::Kind::Close;
      break;
    default:  // data frames are joined instead
      break;
  }
  return event;
}

}  // namespace quorin::renderer::bridge
