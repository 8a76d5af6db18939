#pragma once

#include <glib-object.h>

#include <utility>

namespace korvalun {

// Owns one reference to a GObject. Adopting sinks a floating reference, so widgets and
// other floating objects are owned the same way as plain ones.
template <typename T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    static GObjectPtr adopt(T* object) {
        GObjectPtr p;
        if (object != nullptr && g_object_is_floating(object)) {
            g_object_ref_sink(object);
        }
        p.m_object = object;
        return p;
    }
    // Adds a reference of our own to an object someone else owns ("transfer none").
    static GObjectPtr ref(T* object) {
        GObjectPtr p;
        p.m_object = object != nullptr ? static_cast<T*>(g_object_ref_sink(object)) : nullptr;
        return p;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ~GObjectPtr() { reset(); }

    void reset() {
        if (m_object != nullptr) {
            g_object_unref(std::exchange(m_object, nullptr));
        }
    }
    [[nodiscard]] T* get() const { return m_object; }
    [[nodiscard]] T* release() { return std::exchange(m_object, nullptr); }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    T* m_object = nullptr;
};

}  // namespace korvalun
