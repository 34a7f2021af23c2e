// Keeps waking the host on the worker's reply word, without an answer,
// until it is ended: with the word changed to numbers no request has before
// every wake, or (WAKE_ONLY) left as it is. In its first mind call, or
// (WHILE_LOADING) in a constructor, where it maps the shared area itself
// (the descriptor the worker was handed stays open). A host that waits on
// the word again after every such wake would burn a core for the whole
// time limit.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "plugin/guard/handshake.h"
#include "plugin/guard/mind_area.h"

namespace {

[[noreturn]] void wakeHost(quarvex::TMindArea& area) {
    for (uint32_t i = 0;; ++i) {
#if !defined(WAKE_ONLY)
        area.reply.store(0x40000000u + i % 1000u);
#endif
        quarvex::futexWake(area.reply);
    }
}

#if defined(WHILE_LOADING)
__attribute__((constructor)) void onLoad() {
    void* p = mmap(nullptr, sizeof(quarvex::TMindArea), PROT_READ | PROT_WRITE, MAP_SHARED, quarvex::kAreaFd, 0);
    if (p != MAP_FAILED) wakeHost(*static_cast<quarvex::TMindArea*>(p));
}
#endif

}  // namespace

extern "C" QUARVEX_MIND_EXPORT void mind(void* block) {
    // The first call is the first robot's, whose block is the area's first.
    wakeHost(*reinterpret_cast<quarvex::TMindArea*>(static_cast<char*>(block) - offsetof(quarvex::TMindArea, blocks)));
}
