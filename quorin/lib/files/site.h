#pragma once
// The application's files answered as a web server answers: the type of each file, its length,
// 404 with a short page for a missing file, 206 with the asked bytes for a Range request, and,
// when asked for, index.html for a page address that names no file (history routing). The
// window's scheme and the bridge's HTTP side both answer through this. Any thread.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorin/lib/files/file_source.h"

namespace quorin::files {

struct SiteOptions {
  // A request for a page (it accepts text/html) whose path names no file gets index.html.
  bool historyFallback = false;
  // Sent with every answer when not empty.
  std::string contentSecurityPolicy = {};
};

struct SiteRequest {
  std::string_view method = "GET";
  std::string_view path = {};    // as sent: percent-encoded, query and fragment allowed
  std::string_view range = {};   // the Range header; empty when absent
  std::string_view accept = {};  // the Accept header; empty when absent
};

struct SiteAnswer {
  int status = 200;
  std::string_view reason;  // "OK", "Not Found", ...
  std::string contentType;
  // The body; for HEAD, empty while Content-Length says the file's length.
  std::string_view body;
  std::shared_ptr<const void> keep;  // holds `body` alive
  std::uint64_t contentLength = 0;
  // Besides Content-Type and Content-Length: Accept-Ranges, Content-Range, the policy.
  std::vector<std::pair<std::string, std::string>> headers;
  // Why a path was refused or not found, for a log line; empty otherwise.
  std::string why;
};

class Site {
 public:
  Site(std::unique_ptr<FileSource> source, SiteOptions options);
  SiteAnswer Answer(const SiteRequest& request) const;

 private:
  const std::unique_ptr<FileSource> source_;
  const SiteOptions options_;
};

// The site of a page folder: `directory` on disk when not empty, else the embedded folder; null
// when neither is given.
std::shared_ptr<const Site> NewSite(const std::string& directory, const EmbeddedFolder* embedded,
                                    SiteOptions options);

}  // namespace quorin::files
