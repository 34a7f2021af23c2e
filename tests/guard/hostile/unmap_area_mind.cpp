// Finds the worker's shared area from its own brain block and unmaps it,
// leaving the worker to fault on its next word to the program. The program
// keeps its own mapping: it must see a worker that died, and nothing worse.
#include <sys/mman.h>

#include <cstddef>

#include "plugin/guard/mind_area.h"

extern "C" QUARVEX_MIND_EXPORT void mind(void* block) {
    static int calls;
    if (calls++ < 3) return;
    auto* area = reinterpret_cast<char*>(block) - offsetof(quarvex::TMindArea, blocks);
    munmap(area, quarvex::kAreaBytes);
}
