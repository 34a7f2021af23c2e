// Vision: every robot looks for the nearest other robot inside its cone of
// 0.8 rad either side of its heading. The work is done by one of the two
// paths of vision_paths.h, chosen once by what the processor offers.
#include "engine/tick.h"
#include "engine/vision_paths.h"

namespace quarvex {

void vision(TWorld& world) {
    static const bool wide = wideVisionSupported();
    if (wide)
        visionWide(world);
    else
        visionPairs(world);
}

}  // namespace quarvex
