/* A library that looks like a mind plug-in but exports "Mind": the host
 * looks up "mind" exactly and must refuse it. */
#include "quarvex_brain.h"

QUARVEX_EXTERN_C __attribute__((visibility("default"))) void Mind(void* block) { ((QuarvexBrain*)block)->fwd = 1; }
