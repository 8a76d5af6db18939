#pragma once

// Where a question the page caused opens: never under the pointer, so that a press the page
// provoked (or the second press of a double click) cannot land on the question's buttons.
namespace korvalun::shell {

// A rectangle on the screen, in application pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// How far from the pointer the question keeps, in application pixels.
inline constexpr int pointer_clearance = 24;

// The place of a dialog that would open at `wanted`: as it is when the pointer is more than
// pointer_clearance away from it; otherwise moved below the pointer, or above, or to its right
// or left, the first of these that stays inside `area`. When none does (a screen too small),
// the side with the most room, pushed into the area as far as it goes.
[[nodiscard]] ScreenRect clear_of_pointer(ScreenRect wanted, int pointer_x, int pointer_y,
                                          ScreenRect area);

// Where a bar across the whole width of `page` stands when it asks something the page caused:
// at the page's foot, as the window's bars do, unless the pointer is within
// pointer_clearance of it there; then at the top, unless the pointer is near that too (a page
// hardly taller than two bars), when the edge farther from the pointer wins.
enum class BarEdge { bottom, top };
[[nodiscard]] BarEdge question_bar_edge(ScreenRect page, int bar_height, int pointer_x,
                                        int pointer_y);

}  // namespace korvalun::shell
