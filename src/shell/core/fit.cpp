#include "shell/core/fit.h"

#include <algorithm>

namespace korvalun::shell {

Size fit_to_area(Size wanted, const std::optional<Size>& minimum, Size area) {
    auto fit = [](int want, int room, int least) {
        if (room <= 0) {
            return want;
        }
        // The minimum wins over the room: the user can still move a window that spills a
        // little, but cannot use one smaller than the page was made for.
        return std::max(std::min(want, room), std::min(want, least));
    };
    return {fit(wanted.width, area.width, minimum ? minimum->width : 0),
            fit(wanted.height, area.height, minimum ? minimum->height : 0)};
}

}  // namespace korvalun::shell
