#pragma once

// Noticing that the engine's network process has ended.
#include <glib.h>

#include <functional>

namespace korvalun::shell {

// The engine reports the end of a web process but not of its network process, after which
// the page looks alive while every request it makes fails. This watches that process (found
// among the program's own descendants) and tells its owner, a moment after it ended, so
// that the owner can reload the page: the load makes the engine start a new one. A process
// that ends again soon after is not chased in a loop.
class NetworkProcessWatch {
  public:
    explicit NetworkProcessWatch(std::function<void()> on_ended);
    ~NetworkProcessWatch();
    NetworkProcessWatch(const NetworkProcessWatch&) = delete;
    NetworkProcessWatch& operator=(const NetworkProcessWatch&) = delete;

    // Starts watching the network process if none is watched yet. By the time a load commits
    // the engine has one; after a reload that brought a new one, this finds that one.
    void look();

  private:
    void stop();
    static gboolean ended(gint fd, GIOCondition condition, gpointer self) noexcept;
    static gboolean tell(gpointer self) noexcept;

    std::function<void()> m_on_ended;
    guint m_source = 0;
    int m_pidfd = -1;
    guint m_tell_source = 0;
    gint64 m_last_told_us = 0;
};

}  // namespace korvalun::shell
