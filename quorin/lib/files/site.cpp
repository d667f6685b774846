/*
 * Answers a request from a FileSource in the shape of an HTTP response. Answer checks the method,
 * turns the path into a file name, looks it up, and then returns the whole file, the asked part,
 * or a short page made by Page. Bodies are views, so an answer also carries the owner, if there is
 * one, that keeps the file's bytes or the page's text alive. The site's own state is const, and
 * Answer builds its result from locals.
 */
#include "quorin/lib/files/site.h"

#include "quorin/lib/files/byte_range.h"
#include "quorin/lib/files/content_type.h"
#include "quorin/lib/files/request_path.h"

namespace quorin::files {
namespace {

constexpr std::size_t kSniffed = 256;  // what the desktop's database looks at, at most

SiteAnswer Page(int status, std::string_view reason, std::string why) {
  auto text = std::make_shared<std::string>("<!DOCTYPE html>\n<title>" + std::string(reason) +
                                            "</title>\n<p>" + std::string(reason) + "</p>\n");
  SiteAnswer answer;
  answer.status = status;
  answer.reason = reason;
  answer.contentType = "text/html; charset=utf-8";
  // The view points into the string object on the heap, so moving its shared_ptr into keep leaves
  // it valid; reason itself stays a view, and the callers here pass literals.
  answer.body = *text;
  answer.contentLength = text->size();
  answer.keep = std::move(text);
  answer.why = std::move(why);
  return answer;
}

}  // namespace

Site::Site(std::unique_ptr<FileSource> source, SiteOptions options)
    : source_(std::move(source)), options_(std::move(options)) {}

SiteAnswer Site::Answer(const SiteRequest& request) const {
  // The lambda gives the early returns one exit, so refusals get the shared headers below too.
  SiteAnswer answer = [&] {
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
      SiteAnswer refused = Page(405, "Method Not Allowed", "");
      refused.headers.emplace_back("Allow", "GET, HEAD");
      return refused;
    }
    auto file = FileOfRequestPath(request.path);
    if (!file) return Page(400, "Bad Request", file.error().message());
    auto bytes = source_->Find(*file);
    // Changing *file as well makes the content type, and the 404 text if index.html is missing
    // too, follow the fallback. A path refused above never gets here.
    if (!bytes && options_.historyFallback &&
        request.accept.find("text/html") != std::string_view::npos) {
      *file = "index.html";
      bytes = source_->Find(*file);
    }
    if (!bytes) return Page(404, "Not Found", "no file " + *file);

    SiteAnswer found;
    found.contentType = ContentTypeOf(*file, bytes->data.substr(0, kSniffed));
    found.keep = std::move(bytes->keep);
    found.headers.emplace_back("Accept-Ranges", "bytes");
    const std::uint64_t size = bytes->data.size();
    const ByteRange range = RangeOf(request.range, size);
    switch (range.kind) {
      case ByteRange::Kind::Whole:
        found.status = 200;
        found.reason = "OK";
        found.body = bytes->data;
        break;
      case ByteRange::Kind::Part:
        found.status = 206;
        found.reason = "Partial Content";
        // last is inclusive: bytes 2-4 take substr(2, 3).
        found.body = bytes->data.substr(range.first, range.last - range.first + 1);
        found.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                        std::to_string(range.last) + "/" +
                                                        std::to_string(size));
        break;
      case ByteRange::Kind::Unsatisfiable: {
        SiteAnswer refused = Page(416, "Range Not Satisfiable", "");
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return refused;
      }
    }
    // Set before a HEAD answer loses its body, so the length still counts the bytes a GET would
    // send.
    found.contentLength = found.body.size();
    return found;
  }();
  // Every answer to HEAD, a short error page too, tells its length and has no body.
  if (request.method == "HEAD") answer.body = {};
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (!options_.contentSecurityPolicy.empty()) {
    answer.headers.emplace_back("Content-Security-Policy", options_.contentSecurityPolicy);
  }
  return answer;
}

std::shared_ptr<const Site> NewSite(const std::string& directory, const EmbeddedFolder* embedded,
                                    SiteOptions options) {
  if (!directory.empty())
    return std::make_shared<Site>(NewDirectorySource(directory), std::move(options));
  if (embedded) return std::make_shared<Site>(NewEmbeddedSource(*embedded), std::move(options));
  return nullptr;
}

}  // namespace quorin::files
