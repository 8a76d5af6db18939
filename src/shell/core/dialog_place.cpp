/*
 * Moves a rectangle away from the pointer with plain integer arithmetic and no state kept between
 * calls. Both public functions test the usual place with near first and keep it while the pointer
 * is clear of it. Only otherwise do they try other places in a fixed order, and when none fits
 * they fall back to the side with more room.
 */
#include "shell/core/dialog_place.h"

#include <algorithm>
#include <array>

namespace korvalun::shell {
namespace {

// The left and top bounds are inclusive, the right and bottom ones exclusive: for x 100 and width
// 200, pointer positions 76 to 323 count as near.
bool near(const ScreenRect& r, int x, int y) {
    return x >= r.x - pointer_clearance && x < r.x + r.width + pointer_clearance &&
           y >= r.y - pointer_clearance && y < r.y + r.height + pointer_clearance;
}

bool within(const ScreenRect& r, const ScreenRect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

int clamp_into(int start, int length, int area_start, int area_length) {
    // A dialog longer than the area starts at the area's start, never before it.
    return std::max(area_start, std::min(start, area_start + area_length - length));
}

}  // namespace

ScreenRect clear_of_pointer(ScreenRect wanted, int pointer_x, int pointer_y, ScreenRect area) {
    if (!near(wanted, pointer_x, pointer_y)) {
        return wanted;
    }
    // One more than the clearance, because near still holds for a rectangle that starts exactly 24
    // pixels past the pointer.
    const int gap = pointer_clearance + 1;
    // Only the axis along which the dialog does not move away is clamped; the other stays raw, so
    // that within can reject a side without room.
    const int across_x = clamp_into(wanted.x, wanted.width, area.x, area.width);
    const int across_y = clamp_into(wanted.y, wanted.height, area.y, area.height);
    const std::array<ScreenRect, 4> sides{{
        {across_x, pointer_y + gap, wanted.width, wanted.height},
        {across_x, pointer_y - gap - wanted.height, wanted.width, wanted.height},
        {pointer_x + gap, across_y, wanted.width, wanted.height},
        {pointer_x - gap - wanted.width, across_y, wanted.width, wanted.height},
    }};
    for (const auto& side : sides) {
        if (within(side, area)) {
            return side;
        }
    }
    // Too little room on every side: below or above, whichever has more, as far from the
    // pointer as the area allows.
    const int below = area.y + area.height - pointer_y;
    const int above = pointer_y - area.y;
    ScreenRect fallback = below >= above ? sides[0] : sides[1];
    // Staying inside the area comes before the clearance here: with an area from 0 to 300, the
    // pointer at 150 and a dialog 200 high, 175 becomes 100.
    fallback.y = clamp_into(fallback.y, fallback.height, area.y, area.height);
    return fallback;
}

BarEdge question_bar_edge(ScreenRect page, int bar_height, int pointer_x, int pointer_y) {
    const ScreenRect bottom{page.x, page.y + page.height - bar_height, page.width, bar_height};
    const ScreenRect top{page.x, page.y, page.width, bar_height};
    if (!near(bottom, pointer_x, pointer_y)) {
        return BarEdge::bottom;
    }
    if (!near(top, pointer_x, pointer_y)) {
        return BarEdge::top;
    }
    const int to_bottom = bottom.y + bottom.height - pointer_y;
    const int to_top = pointer_y - top.y;
    // A tie goes to the bottom, the usual edge.
    return to_bottom >= to_top ? BarEdge::bottom : BarEdge::top;
}

}  // namespace korvalun::shell
