// Keeps changing the worker's reply word to numbers no request has, and
// wakes the host after each change, until it is ended: in its first mind
// call, or (CHURN_WHILE_LOADING) in a constructor, where it maps the shared
// area itself (the descriptor the worker was handed stays open). A host
// that waits on the word again after every such wake would burn a core for
// the whole time limit.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "plugin/guard/handshake.h"
#include "plugin/guard/mind_area.h"

namespace {

[[noreturn]] void churn(quarvex::TMindArea& area) {
    for (uint32_t i = 0;; ++i) {
        area.reply.store(0x40000000u + i % 1000u);
        quarvex::futexWake(area.reply);
    }
}

#if defined(CHURN_WHILE_LOADING)
__attribute__((constructor)) void onLoad() {
    void* p = mmap(nullptr, sizeof(quarvex::TMindArea), PROT_READ | PROT_WRITE, MAP_SHARED, quarvex::kAreaFd, 0);
    if (p != MAP_FAILED) churn(*static_cast<quarvex::TMindArea*>(p));
}
#endif

}  // namespace

extern "C" QUARVEX_MIND_EXPORT void mind(void* block) {
    // The first call is the first robot's, whose block is the area's first.
    churn(*reinterpret_cast<quarvex::TMindArea*>(static_cast<char*>(block) - offsetof(quarvex::TMindArea, blocks)));
}
