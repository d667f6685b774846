/*
 * Fills in the title and filter a caller left out, asks the renderer and returns its answer
 * unchanged. The two file choosers share Complete and differ in default title and renderer call.
 */
#include "quorin/runtime/dialog.h"

#include <algorithm>

namespace quorin::runtime {
namespace {

struct TitleAndFilter {
  std::string title;
  std::string filter;
};

TitleAndFilter Complete(std::span<const std::string_view> params, std::string_view default_title) {
  // The default applies only when no parameter was given; an explicitly empty title is kept. The
  // views are copied into strings that the result owns.
  TitleAndFilter out{std::string(params.empty() ? default_title : params[0]), {}};
  if (params.size() > 1) {
    out.filter = std::string(params[1]);
    std::erase(out.filter, ' ');  // only the space character, not tabs or other blanks
  }
  return out;
}

}  // namespace

std::string Dialog::selectFile(std::span<const std::string_view> params) const {
  auto [title, filter] = Complete(params, "Select File");
  return renderer_->SelectFile(title, filter);
}

std::string Dialog::selectSaveFile(std::span<const std::string_view> params) const {
  auto [title, filter] = Complete(params, "Select Save");
  return renderer_->SelectSaveFile(title, filter);
}

std::string Dialog::SelectDirectory() const { return renderer_->SelectDirectory(); }

std::unique_ptr<Dialog> NewDialog(interfaces::Renderer* renderer) {
  return std::make_unique<Dialog>(renderer);
}

}  // namespace quorin::runtime
