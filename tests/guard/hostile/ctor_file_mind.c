/* Writes a file while it loads, then keeps quiet. */
#include "spy.h"

__attribute__((constructor)) static void on_load(void) { spy_mark("ctor_file"); }

QUARVEX_MIND_EXPORT void mind(void* block) { (void)block; }
