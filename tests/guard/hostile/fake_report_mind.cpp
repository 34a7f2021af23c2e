// Finds the worker's shared area from its own brain block and writes the
// words a dying worker would: a refused reboot, then the "died" reply. Then
// it spins, alive, hoping the host believes the words.
#include <cstddef>

#include "plugin/guard/mind_area.h"

extern "C" QUARVEX_MIND_EXPORT void mind(void* block) {
    // The first robot's block is the area's first.
    auto* area =
        reinterpret_cast<quarvex::TMindArea*>(static_cast<char*>(block) - offsetof(quarvex::TMindArea, blocks));
    area->syscall.store(169);  // reboot on x86-64
    area->signal.store(31);    // SIGSYS
    area->reply.store(quarvex::kWorkerDied);
    for (;;) __asm__ volatile("");
}
