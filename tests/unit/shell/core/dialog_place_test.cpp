/*
 * Checks where a dialog and a question bar go so that the pointer is not already over them when
 * they appear. Both are plain calculations on rectangles and a pointer position, so no window is
 * needed. A dialog moves away from the pointer and keeps its size; a bar has only the page's two
 * edges to choose from. Each table row gives its own area, so a row can be added without touching
 * the others.
 */
#include "shell/core/dialog_place.h"

#include <gtest/gtest.h>

using korvalun::shell::clear_of_pointer;
using korvalun::shell::ScreenRect;

namespace {

// Touching the area's edge still counts as inside.
bool inside(const ScreenRect& r, const ScreenRect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

}  // namespace

TEST(ClearOfPointer, NeverUnderThePointerAndInsideTheAreaWhenThereIsRoom) {
    const ScreenRect screen{0, 0, 1920, 1080};
    const ScreenRect centred{760, 465, 400, 150};
    struct Case {
        const char* where;
        int x;
        int y;
        ScreenRect area;
    };
    // The centred dialog covers x 760 to 1160 and y 465 to 615. With the area ending at 700, the
    // pointer at 600 leaves 100 pixels below for a height of 150, so the dialog goes above. In the
    // area from 400 to 700, the pointer at 540 leaves 140 above and 160 below, too little once the
    // clearance is taken off, so it goes beside.
    const Case cases[] = {
        {"on the Allow button", 1130, 595, screen},
        {"at the dialog's top left corner", 760, 465, screen},
        {"just outside, within the clearance", 750, 460, screen},
        {"little room below: goes above", 1000, 600, {0, 0, 1920, 700}},
        {"a short screen: goes beside", 1000, 540, {0, 400, 1920, 300}},
        {"a work area not at the origin", 800, 500, {100, 50, 1600, 900}},
    };
    for (const auto& c : cases) {
        ScreenRect wanted = centred;
        const auto placed = clear_of_pointer(wanted, c.x, c.y, c.area);
        // Clear of the pointer: asked again, it stays where it is.
        EXPECT_EQ(clear_of_pointer(placed, c.x, c.y, c.area), placed) << c.where;
        EXPECT_NE(placed, wanted) << c.where;
        EXPECT_TRUE(inside(placed, c.area)) << c.where;
        EXPECT_EQ(placed.width, wanted.width) << c.where;
        EXPECT_EQ(placed.height, wanted.height) << c.where;
    }
}

TEST(ClearOfPointer, StaysWhereItWasWithThePointerAwayOrTheScreenTooSmall) {
    const ScreenRect centred{760, 465, 400, 150};
    EXPECT_EQ(clear_of_pointer(centred, 5, 5, {0, 0, 1920, 1080}), centred);
    // No side has room: still inside the area, on the side with more of it.
    const ScreenRect tiny{0, 0, 420, 170};
    // There are 160 pixels above the pointer and 10 below, so the dialog moves up until the area's
    // top stops it at 0, and x stays as it was.
    const auto placed = clear_of_pointer({10, 10, 400, 150}, 200, 160, tiny);
    EXPECT_EQ(placed.y, 0);
    EXPECT_EQ(placed.x, 10);
}

TEST(QuestionBarEdge, AtTheFootUnlessThePointerIsThere) {
    using korvalun::shell::BarEdge;
    using korvalun::shell::question_bar_edge;
    // A page below a header bar, and a bar 50 pixels high across it.
    const ScreenRect page{100, 146, 1280, 860};
    struct Case {
        const char* where;
        int x;
        int y;
        ScreenRect page;
        BarEdge edge;
    };
    // The page ends at y 1006, so the bar at its foot would start at 956. A pointer at 935 is 21
    // pixels away and too close; at 931 it is 25 away and clear. On the page 110 high, the pointer
    // at 200 is 54 pixels from the top and 56 from the foot, so the bar goes to the foot.
    const Case cases[] = {
        {"in the middle of the page", 700, 500, page, BarEdge::bottom},
        {"on the bar's right end, where Allow appears", 1350, 980, page, BarEdge::top},
        {"just above the bar, within the clearance", 700, 935, page, BarEdge::top},
        {"just beyond the clearance above it", 700, 931, page, BarEdge::bottom},
        {"below the window, within the clearance", 700, 1020, page, BarEdge::top},
        {"outside the window altogether", 10, 10, page, BarEdge::bottom},
        {"a page hardly taller than two bars: the farther edge",
         700,
         200,
         {100, 146, 1280, 110},
         BarEdge::bottom},
        {"the same page, the pointer lower", 700, 230, {100, 146, 1280, 110}, BarEdge::top},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(question_bar_edge(c.page, 50, c.x, c.y), c.edge) << c.where;
    }
}
