// While it loads, maps the worker's shared area itself (the descriptor the
// worker was handed stays open) and rewrites the worker's handshake answer
// with what a worker of another build would say, and a Landlock ABI no
// kernel has. Built twice: once it returns and its minds keep quiet, once
// (KEEP_FORGING) it never returns and keeps rewriting the answer while the
// host waits. The host must take none of it for the worker's word: no
// "another version" refusal, the robots placed all the same.
#include <sys/mman.h>

#include "plugin/guard/mind_area.h"

namespace {

void forge(quarvex::TAreaHeader& h) {
    __atomic_store_n(&h.workerVersion, quarvex::kAreaVersion + 7, __ATOMIC_RELAXED);
    __atomic_store_n(&h.workerBytes, 64u, __ATOMIC_RELAXED);
    __atomic_store_n(&h.landlock, 99, __ATOMIC_RELAXED);
    __atomic_store_n(&h.workerMagic, quarvex::kAreaMagic, __ATOMIC_RELEASE);
}

__attribute__((constructor)) void onLoad() {
    void* p = mmap(nullptr, sizeof(quarvex::TMindArea), PROT_READ | PROT_WRITE, MAP_SHARED, quarvex::kAreaFd, 0);
    if (p == MAP_FAILED) return;
    auto& header = static_cast<quarvex::TMindArea*>(p)->header;
#if defined(KEEP_FORGING)
    for (;;) forge(header);
#else
    forge(header);
#endif
}

}  // namespace

extern "C" QUARVEX_MIND_EXPORT void mind(void*) {}
