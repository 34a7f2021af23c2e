/* Exports Mind, not mind: not a plug-in. */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void Mind(void* block) { ((QuarvexBrain*)block)->fwd = 1; }
