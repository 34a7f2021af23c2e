/* A library whose only export differs from `mind` in letter case alone. */
#include "quarvex_brain.h"

__attribute__((visibility("default"))) void Mind(void* brain) { ((QuarvexBrain*)brain)->fwd = 1; }
