#include "ui/click_select.h"

namespace quarvex::ui {

int32_t robotAtClick(const TWorld& world, int32_t X, int32_t Y, int32_t selected) {
    // In double, so x - 5 is exact for every float x and the edges of the box
    // never round onto the click.
    for (int i = 0; i < kSlots && world.robots[i].occupied(); ++i) {
        const double x = world.robots[i].x;
        const double y = world.robots[i].y;
        if (x - 5 < X && x + 5 > X && y + 5 > Y && y - 5 < Y)
            selected = i;  // no break: a later robot drawn on top wins
    }
    return selected;
}

}  // namespace quarvex::ui
