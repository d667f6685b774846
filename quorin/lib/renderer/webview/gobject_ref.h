#pragma once
// Small owners for GLib memory: a GObject reference and a g_free'd block.

#include <glib-object.h>

#include <utility>

namespace quorin::renderer::webview {

// Holds one reference to a GObject; releases it on destruction.
template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Adopts a reference the caller already owns (a new object, or a sunk floating one).
  explicit GObjectRef(T* adopted) : p_(adopted) {}
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  GObjectRef(GObjectRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GObjectRef() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Owns memory to be released with g_free (strings from GLib, GTK and the web engine).
template <typename T = char>
class GFreed {
 public:
  GFreed() = default;
  explicit GFreed(T* adopted) : p_(adopted) {}
  GFreed(const GFreed&) = delete;
  GFreed& operator=(const GFreed&) = delete;
  ~GFreed() { g_free(p_); }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Owns a NULL-terminated string vector released with g_strfreev.
class GStrv {
 public:
  explicit GStrv(gchar** adopted) : p_(adopted) {}
  GStrv(const GStrv&) = delete;
  GStrv& operator=(const GStrv&) = delete;
  ~GStrv() { g_strfreev(p_); }
  gchar** get() const { return p_; }

 private:
  gchar** p_;
};

}  // namespace quorin::renderer::webview
