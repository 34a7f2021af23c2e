/* A valid mind that also exports a helper of its own. */
#include "quarvex_brain.h"

QUARVEX_EXTERN_C __attribute__((visibility("default"))) int helper_steps(void) { return 3; }

QUARVEX_MIND_EXPORT void mind(void* block) { ((QuarvexBrain*)block)->back = helper_steps(); }
