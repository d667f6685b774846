#include "quorin/lib/renderer/bridge/bridge.h"

#include <malloc.h>

#include "quorin/lib/core/task.h"
#include "quorin/lib/renderer/bridge/address.h"
#include "quorin/lib/renderer/bridge/admission.h"
#include "quorin/lib/renderer/bridge/limits.h"
#include "quorin/lib/renderer/bridge/page_files.h"
#include "quorin/lib/renderer/bridge/script.h"
#include "quorin/lib/renderer/bridge/server.h"
#include "quorin/lib/renderer/bridge/session.h"

namespace quorin::renderer::bridge {
Bridge::Bridge()
    : log_(logger::NewCustomLogger("Bridge")),
      server_(NewServer(
          *log_, [this](std::shared_ptr<Connection> conn) { startSession(std::move(conn)); })) {}

Bridge::~Bridge() {
  // Run normally waits for the sessions; this covers a bridge destroyed without Run returning.
  server_->Stop();
  tasks_.Wait();
}

Error Bridge::Initialise(interfaces::AppConfig* config, interfaces::IPCManager* ipc,
                         interfaces::EventManager* events) {
  {
    std::lock_guard lock(lock_);
    sessions_.clear();
  }
  app_config_ = config;
  ipc_manager_ = ipc;
  event_manager_ = events;
  ipc_manager_->BindRenderer(this);
  return {};
}

namespace {

// Blocks from this size on are mapped on their own and go back to the system when freed. The
// allocator's default raises that threshold to a freed block's size (up to 32 MiB), after which
// the big messages of a page are carved from heaps that keep their peak: the budgets would bound
// what the sessions hold, but not the process's memory (15 MiB calls: 2.7 times the budgets
// instead of 0.9). Mapping every block of a megabyte or two costs more time than it saves: with
// the threshold at 1 MiB, echoes of 1 MiB lost a fifth of their rate.
constexpr int kOwnMappingFrom = 4 << 20;

}  // namespace

Error Bridge::Run() {
  ::mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  auto address = ListenAddressFromEnvironment();
  if (!address) log_->Fatal(address.error().message());
  auto limits = SessionLimitsFromEnvironment();
  if (!limits) log_->Fatal(limits.error().message());
  limits_ = *limits;
  AdmissionPolicy policy = AdmissionPolicyFromEnvironment();
  if (!address->loopback) {
    // A page served from that address names it in its Host header.
    const auto& ip = address->endpoints.front().ip;
    if (ip != "0.0.0.0")
      policy.extra_hosts.push_back(ip.find(':') == std::string::npos ? ip : "[" + ip + "]");
  }

  server_->SetPageFiles(
      NewPageFiles(app_config_ != nullptr ? app_config_->GetColour() : std::string()));
  if (app_config_ != nullptr) {
    if (const interfaces::PageFolder folder = app_config_->GetPageFolder(); folder.given()) {
      // Without the page's policy: the bridge client evaluates what the backend sends, which a
      // policy for the window would refuse.
      server_->SetSite(
          files::NewSite(folder.directory, folder.embedded, {folder.historyFallback, ""}));
    }
  }
  if (auto err = server_->Listen(*address, std::move(policy))) log_->Fatal(err.message());
  if (!address->loopback) {
    log_->Warnf(
        "Listening on %s, reachable from other machines: any page that can reach it may call "
        "the backend",
        address->text.c_str());
  }
  log_->Debugf("Listening on port %u", static_cast<unsigned>(server_->Port()));
  log_->Info("Bridge mode started.");
  log_->Info("The frontend will connect automatically.");

  server_->Serve();
  // Every connection has ended, so the sessions' tasks are finishing without waiting on the page.
  tasks_.Wait();
  // Stopped by Close: the application's normal end, not a failure (it would make the process's
  // status non-zero).
  return {};
}

std::uint16_t Bridge::Port() const { return server_->Port(); }

Error Bridge::NewBinding(const std::string& name) {
  binding_cache_.push_back(name);
  return {};
}

void Bridge::spawn(std::function<void()> task) {
  tasks_.Add();
  Go([this, task = std::move(task)]() mutable {
    task();
    task = nullptr;  // release the session before the count can reach zero
    tasks_.Done();
  });
}

void Bridge::startSession(std::shared_ptr<Connection> conn) {
  session::Owner owner{
      [this](std::function<void()> task) { spawn(std::move(task)); },
      [this] {
        tasks_.Add();
        return std::shared_ptr<void>(this, [](Bridge* bridge) { bridge->tasks_.Done(); });
      },
      [this](const std::shared_ptr<session>& ended) { removeSession(ended); },
  };
  auto created = session::newSession(std::move(conn), binding_cache_, ipc_manager_, event_manager_,
                                     std::move(owner), limits_);
  std::lock_guard lock(lock_);
  const bool first = sessions_.empty();
  spawn([created, first] { created->start(first); });
  sessions_[created->Identifier()] = created;
  // Upgraded while Close was taking its list: shut down like the others.
  if (closing_) created->Shutdown();
}

void Bridge::removeSession(const std::shared_ptr<session>& ended) {
  std::lock_guard lock(lock_);
  // A newer session may have taken over the identifier (a reused port): remove only this one.
  const auto it = sessions_.find(ended->Identifier());
  if (it != sessions_.end() && it->second == ended) sessions_.erase(it);
}

Error Bridge::NotifyEvent(const messages::EventData* event) {
  if (event == nullptr) {
    log_->Error("Sent nil event to renderer.webViewRenderer");
    return Error("Sent nil event to renderer.webViewRenderer");
  }
  auto script = NotifyScript(*event);
  if (!script) {
    log_->Errorf("Cannot marshal JSON data in event: %s ", script.error().message().c_str());
    return script.error();
  }
  std::vector<std::shared_ptr<session>> targets;
  {
    std::lock_guard lock(lock_);
    targets.reserve(sessions_.size());
    for (const auto& [id, s] : sessions_) targets.push_back(s);
  }
  for (const auto& target : targets) target->evalJS(*script, messageType::notify);
  return {};
}

void Bridge::Close() {
  log_->Debug("Shutting down");
  std::vector<std::shared_ptr<session>> targets;
  {
    std::lock_guard lock(lock_);
    closing_ = true;
    for (const auto& [id, s] : sessions_) targets.push_back(s);
  }
  for (const auto& target : targets) target->Shutdown();
  server_->Stop();
}

std::string Bridge::SelectFile(const std::string&, const std::string&) {
  log_->Warn("SelectFile() unsupported in bridge mode");
  return {};
}

std::string Bridge::SelectSaveFile(const std::string&, const std::string&) {
  log_->Warn("SelectSaveFile() unsupported in bridge mode");
  return {};
}

std::string Bridge::SelectDirectory() {
  log_->Warn("SelectDirectory() unsupported in bridge mode");
  return {};
}

Error Bridge::SetColour(const std::string& colour) {
  log_->WarnFields("SetColour ignored for Bridge more", {{"col", Value(colour)}});
  return {};
}

void Bridge::SetMinSize(int, int) { log_->Warn("SetMinSize() unsupported in bridge mode"); }

void Bridge::SetMaxSize(int, int) { log_->Warn("SetMaxSize() unsupported in bridge mode"); }

void Bridge::Fullscreen() { log_->Warn("Fullscreen() unsupported in bridge mode"); }

void Bridge::UnFullscreen() { log_->Warn("UnFullscreen() unsupported in bridge mode"); }

void Bridge::SetTitle(const std::string& title) {
  log_->WarnFields("SetTitle() unsupported in bridge mode", {{"title", Value(title)}});
}

}  // namespace quorin::renderer::bridge
