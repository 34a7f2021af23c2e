// The brain block header as a C++17 plug-in sees it.
#include "quarvex_brain.h"

#include "brain_layout.h"

LAYOUT_FUNCTION(quarvex_layout_cxx17)
