#pragma once
// Dialog: file and directory choosers, shown by the renderer. Each call blocks its caller until
// the renderer answers and returns the chosen path as the renderer gives it (empty when cancelled).
// Any thread except the renderer's main thread, which would wait on itself.

#include <array>
#include <concepts>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "quorin/lib/interfaces/interfaces.h"

namespace quorin::runtime {

class Dialog {
 public:
  explicit Dialog(interfaces::Renderer* renderer) : renderer_(renderer) {}

  // SelectFile(title = "Select File", filter = ""): the filter is a comma-separated list of
  // patterns ("*.png, *.jpg"); its spaces are removed. Further parameters are ignored.
  template <typename... Texts>
  requires(std::convertible_to<const Texts&, std::string_view>&&...) std::string
      SelectFile(const Texts&... params)
  const {
    return selectFile(std::array<std::string_view, sizeof...(Texts)>{std::string_view(params)...});
  }

  // Like SelectFile, with the default title "Select Save".
  template <typename... Texts>
  requires(std::convertible_to<const Texts&, std::string_view>&&...) std::string
      SelectSaveFile(const Texts&... params)
  const {
    return selectSaveFile(
        std::array<std::string_view, sizeof...(Texts)>{std::string_view(params)...});
  }

  std::string SelectDirectory() const;

 private:
  std::string selectFile(std::span<const std::string_view> params) const;
  std::string selectSaveFile(std::span<const std::string_view> params) const;

  interfaces::Renderer* renderer_;
};

std::unique_ptr<Dialog> NewDialog(interfaces::Renderer* renderer);

}  // namespace quorin::runtime
