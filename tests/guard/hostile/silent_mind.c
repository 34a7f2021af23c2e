/* Does nothing: the reference a hostile plug-in's run is compared with. */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) { (void)block; }
