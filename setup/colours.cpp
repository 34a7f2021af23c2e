#include "setup/colours.h"

namespace quarvex {

int32_t colourFromName(const std::string& name) {
    for (const TColourName& colour : kColours) {
        if (name == colour.name) return colour.value;
    }
    return 0xFFFFFF;  // white: a created robot must never get colour 0
}

}  // namespace quarvex
