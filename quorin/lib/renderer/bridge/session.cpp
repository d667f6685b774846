#include "quorin/lib/renderer/bridge/session.h"

#include <chrono>
#include <cstdio>

#include "quorin/assets/assets.h"

namespace quorin::renderer::bridge {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kWriteQueueCapacity = 100;
constexpr auto kWriteDeadline = 1s;

// Length of the well-formed UTF-8 sequence at `text[i]` and its code point; 0 when malformed.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(k) & 0x3f);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

// A double-quoted text with backslash escapes: what the page sent, made safe for a log line.
std::string QuoteForLog(std::string_view text) {
  std::string out = "\"";
  char buffer[16];
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, i, code);
    if (length == 0) {
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
      ++i;
    } else if (code < 0xa0 || code == 0x2028 || code == 0x2029 || code == 0xfeff) {
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(code));
      out += buffer;
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string_view toString(messageType kind) {
  switch (kind) {
    case messageType::runtime: return "w";
    case messageType::binding: return "b";
    case messageType::notify: return "n";
    case messageType::callback: return "c";
  }
  return "";
}

session::session(std::shared_ptr<Connection> conn, std::vector<std::string> bindingCache,
                 interfaces::IPCManager* ipc, interfaces::EventManager* eventManager, Owner owner)
    : bindingCache_(std::move(bindingCache)),
      conn_(std::move(conn)),
      eventManager_(eventManager),
      log_(logger::NewCustomLogger("BridgeSession")),
      ipc_(ipc),
      writeChan_(kWriteQueueCapacity),
      owner_(std::move(owner)) {
  // Queued before the session is in the bridge's table, so that no event can overtake them.
  writeChan_.Prime(std::string(toString(messageType::runtime)) + std::string(assets::RuntimeJS()));
  for (const auto& name : bindingCache_) {
    writeChan_.Prime(std::string(toString(messageType::binding)) + name);
  }
}

std::shared_ptr<session> session::newSession(std::shared_ptr<Connection> conn,
                                             std::vector<std::string> bindingCache,
                                             interfaces::IPCManager* ipc,
                                             interfaces::EventManager* eventManager, Owner owner) {
  return std::shared_ptr<session>(
      new session(std::move(conn), std::move(bindingCache), ipc, eventManager, std::move(owner)));
}

void session::start(bool first) {
  log_->Info("Connected to frontend.");
  owner_.spawn([self = shared_from_this()] { self->writePump(); });

  // The runtime script and the bindings are already queued (see the constructor).
  eventManager_->Emit("quorin:bridge:session:started", List{Value(Identifier())});
  if (first) eventManager_->Emit("quorin:ready");

  // The dispatcher may keep a callback long after the session has gone (a slow bound function);
  // it must not keep the session, and with it the connection, alive.
  const std::weak_ptr<session> weak = weak_from_this();
  const interfaces::CallbackFunc callback = [weak](const std::string& data) -> Error {
    if (auto self = weak.lock()) return self->Callback(data);
    return {};
  };

  for (;;) {
    ReadResult read = conn_->Read();
    if (read.kind != ReadResult::Kind::Message) {
      if (read.kind == ReadResult::Kind::Failed) {
        log_->Debugf("Session %s - read ended: %s", Identifier().c_str(), read.error.message().c_str());
      }
      break;
    }
    // Quoting a message costs more than the rest of its way in; only when the line is written.
    if (log_->DebugEnabled()) log_->Debugf("Got message: %s\n", QuoteForLog(read.text).c_str());
    ipc_->Dispatch(read.text, callback);
    if (done()) break;
  }
  closed();
  Shutdown();
}

void session::closed() {
  if (closed_.exchange(true)) return;
  log_->Infof("Connection dropped [%s].", Identifier().c_str());
  eventManager_->Emit("quorin:bridge:session:closed", List{Value(Identifier())});
  owner_.ended(shared_from_this());
}

void session::evalJS(std::string_view text, messageType kind) {
  std::string message(toString(kind));
  message.append(text);
  sendMessage(std::move(message));
}

void session::sendMessage(std::string text) {
  if (done()) return;
  // With the writer idle and nothing queued, send it from here: handing it to the writer would
  // cost a task switch on every call result. The connection never waits in TryWrite; whatever
  // the socket does not take at once is left to the writer.
  if (conn_ && writeChan_.Claim()) {
    auto sent = conn_->TryWrite(text, kWriteDeadline);
    if (sent.error) {
      writeFailed(sent.error);
      writeChan_.Release(std::nullopt, false);
      return;
    }
    if (sent.taken) {
      writeChan_.Release(std::nullopt, sent.needs_flush);
    } else {
      writeChan_.Release(std::move(text), false);
    }
    return;
  }
  writeChan_.Push(std::move(text));  // false once the session has ended: dropped
}

Error session::Callback(const std::string& data) {
  evalJS(data, messageType::callback);
  return {};
}

void session::Shutdown() {
  if (shutdown_.exchange(true)) return;
  done_ = true;
  writeChan_.Close();
  log_->Debugf("session %s exit", Identifier().c_str());
}

void session::writeFailed(const Error& err) {
  log_->Debug(err.message());
  // Nobody will take messages any more: release waiting senders and drop later ones.
  done_ = true;
  writeChan_.Close();
}

std::string session::Identifier() const { return conn_ ? conn_->RemoteAddress() : std::string(); }

void session::writePump() {
  log_->Debugf("Session %s - writePump start", Identifier().c_str());
  // Everything queued since the last wake-up goes out in one write.
  while (auto batch = writeChan_.NextBatch()) {
    if (auto err = conn_->WriteBatch(*batch, kWriteDeadline)) {
      writeFailed(err);  // before the outbox frees space, so waiting senders see it closed
      return;
    }
    writeChan_.Written();
  }
  // Shut down: tell the page, so that its socket closes rather than hangs.
  conn_->Close(kWriteDeadline);
}

}  // namespace quorin::renderer::bridge
