/*
 * Renders a sorted map of type keys and method names as TypeScript text and puts such text on
 * disk. The whole text is built in memory before the path is touched. Failures in opening, writing
 * or closing come back as an Error that names the step, the path and the system's message.
 */
#include "quorin/lib/binding/typescript.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace quorin::binding {
namespace {

// A key from another package ("store.Cache") is declared by its own name.
std::string InterfaceName(const std::string& key) {
  // Cuts at the first dot only: "store.Cache" gives "Cache", and a key without a dot is kept
  // whole.
  const std::size_t dot = key.find('.');
  return dot == std::string::npos ? key : key.substr(dot + 1);
}

// Recurses to the parent first, since mkdir makes a single level. It stops at an existing
// directory or an empty path; a path that is its own parent, such as "/", is passed on as empty so
// that the recursion ends.
void CreateDirectories(const std::filesystem::path& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return;
  CreateDirectories(dir.parent_path() == dir ? std::filesystem::path() : dir.parent_path());
  ::mkdir(dir.c_str(), 0755);  // a failure shows up when the file is written
}

}  // namespace

std::string TypescriptDefinitions(const StructList& structList) {
  std::string out;
  for (const auto& [key, methods] : structList) {
    out += "interface " + InterfaceName(key) + " {\n";
    for (const std::string& method : methods)
      out += "\t" + method + "(...args : any[]):Promise<any>\n";
    out += "}\n";
  }
  out += "\n";
  out += "interface Backend {\n";
  for (const auto& entry : structList) {
    const std::string name = InterfaceName(entry.first);
    out += "\t" + name + ": " + name + "\n";
  }
  out += "}\n";
  out += "\ndeclare global {\n\tinterface Window {\n\t\tbackend: Backend;\n\t}\n}\nexport {};";
  return out;
}

Error WriteTypescriptDefinitions(const std::string& path, const StructList& structList,
                                 const logger::CustomLogger& log) {
  const std::string text = TypescriptDefinitions(structList);
  log.Infof("Written Typescript file: %s", path.c_str());
  return WriteDeclarationsFile(path, text);
}

Error WriteDeclarationsFile(const std::string& path, const std::string& text) {
  CreateDirectories(std::filesystem::path(path).parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) {
    return Errorf("open %s: %s", path.c_str(), std::system_category().message(errno).c_str());
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      // A signal came before any byte was taken, so the same range is tried again.
      if (errno == EINTR) continue;
      // close may overwrite errno, so the code from write is kept first.
      const int saved = errno;
      ::close(fd);
      return Errorf("write %s: %s", path.c_str(), std::system_category().message(saved).c_str());
    }
    // write may take fewer bytes than asked; the next round starts at the first one left.
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only here.
  if (::close(fd) != 0) {
    return Errorf("close %s: %s", path.c_str(), std::system_category().message(errno).c_str());
  }
  return {};
}

}  // namespace quorin::binding
