/*
 * Checks how a display setting and a runtime folder become the socket name to use. An absolute
 * path below the runtime folder comes back relative to it, an unset or already relative name is
 * left alone, and an absolute path that cannot be put that way gives an error.
 */
#include "shell/core/wayland_socket.h"

#include <gtest/gtest.h>

using korvalun::shell::check_wayland_socket;

TEST(WaylandSocket, NamesTheEngineCanReachAndThoseItCannot) {
    struct Case {
        const char* display;
        const char* runtime;
        std::optional<std::string> use;
        bool error;
    };
    // Comparing the text alone would not do: /run/user/10000 begins like /run/user/1000 but is
    // another folder, and a path with ".." matches at first and then climbs out.
    const Case cases[] = {
        {nullptr, "/run/user/1000", std::nullopt, false},
        {"wayland-0", "/run/user/1000", std::nullopt, false},
        {"wayland-0", nullptr, std::nullopt, false},
        {"/run/user/1000/wayland-1", "/run/user/1000", "wayland-1", false},
        {"/run/user/1000/wayland-1", "/run/user/1000/", "wayland-1", false},
        {"/run/user/1000/sub/wayland-1", "/run/user/1000", "sub/wayland-1", false},
        {"/tmp/wayland-1", "/run/user/1000", std::nullopt, true},
        {"/run/user/10000/wayland-1", "/run/user/1000", std::nullopt, true},
        {"/run/user/1000/../1001/wayland-0", "/run/user/1000", std::nullopt, true},
        {"/run/user/1000", "/run/user/1000", std::nullopt, true},
        {"/run/user/1000/wayland-1", nullptr, std::nullopt, true},
        {"/run/user/1000/wayland-1", "relative", std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto got = check_wayland_socket(c.display, c.runtime);
        const std::string label = std::string(c.display ? c.display : "(unset)") + " in " +
                                  (c.runtime ? c.runtime : "(unset)");
        EXPECT_EQ(got.use, c.use) << label;
        EXPECT_EQ(got.error.has_value(), c.error) << label;
        if (got.error) {
            // The message has to name the refused display. The rows that expect an error all set
            // one, which find needs, since it cannot take a null pointer.
            EXPECT_NE(got.error->find(c.display), std::string::npos) << *got.error;
        }
    }
}
