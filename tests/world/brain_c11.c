/* The brain block header as a C11 plug-in sees it. */
#include "quarvex_brain.h"

#include "brain_layout.h"

LAYOUT_FUNCTION(quarvex_layout_c11)
