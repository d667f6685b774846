// Log messages: the payload {level, message}, written without prefix at the page's level.
#include "quorin/lib/ipc/manager.h"
#include "quorin/lib/ipc/message.h"
#include "quorin/lib/logger/log.h"

namespace quorin::ipc {

// Takes a page's log message in two stages. processLogData requires level and message to be texts
// and stores them as LogData, without asking whether the level is known. writePageLog looks the
// level up when the message is processed, so an unknown one is no parse error.
Error processLogData(ipcMessage& message) {
  auto payload = internal::PayloadObject(message);
  if (!payload) return payload.error();
  auto level = internal::TextMember(**payload, "level");
  if (!level) return level.error();
  if (!*level) return Error("level not given in log");
  auto text = internal::TextMember(**payload, "message");
  if (!text) return text.error();
  if (!*text) return Error("message not given in log");
  auto log = std::make_shared<messages::LogData>();
  log->Level = std::move(**level);
  log->Message = std::move(**text);
  message.Payload = std::move(log);
  return {};
}

void writePageLog(const messages::LogData& data) {
  using logger::Level;
  static const std::unordered_map<std::string, Level> kLevels = {
      {"info", Level::Info},   {"debug", Level::Debug}, {"warning", Level::Warning},
      {"error", Level::Error}, {"fatal", Level::Fatal},
  };
  const auto level = kLevels.find(data.Level);
  if (level == kLevels.end()) {
    logger::ErrorFields("Invalid log level sent",
                        {{"level", data.Level}, {"message", data.Message}});
    return;
  }
  logger::Write(level->second, data.Message);  // "fatal" ends the process here
}

}  // namespace quorin::ipc
