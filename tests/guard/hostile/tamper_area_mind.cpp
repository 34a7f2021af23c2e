// Lies to the host through every word of its shared area it can reach: the
// worker's progress and the block count, an early reply, and the blocks of
// its library's other robots and of robots it does not have. Its own
// robots' senses and commands it leaves alone, so that they stand still as
// a silent library's do; the host must read nothing of all this into any
// robot, and no other kind may move differently.
#include <cstddef>
#include <cstdint>

#include "plugin/guard/mind_area.h"

namespace {
quarvex::TMindArea* area = nullptr;
uint32_t calls = 0;
}  // namespace

extern "C" QUARVEX_MIND_EXPORT void mind(void* block) {
    // The first call is the first robot's, whose block is the area's first.
    if (area == nullptr)
        area = reinterpret_cast<quarvex::TMindArea*>(static_cast<char*>(block) - offsetof(quarvex::TMindArea, blocks));
    ++calls;
    area->progress.store(calls % 3 == 0 ? -5 : static_cast<int32_t>(calls * 977u));
    // Every block but its own gets memory words; the blocks past the
    // library's robots also get commands and senses that would move, turn
    // and attack any robot the host mistook them for.
    for (int k = 0; k < quarvex::kAreaBlocks; ++k) {
        QuarvexBrain& other = area->blocks[k].brain;
        if (&other == block) continue;
        for (int i = 0; i < QUARVEX_MEMORY_WORDS; ++i) other.memory[i].u = calls * 2654435761u + i;
        if (k < static_cast<int>(area->count)) continue;
        other.fwd = 9;
        other.turnp = 1.5f;
        other.act = QUARVEX_ACT_ATTACK;
        other.sendist = 3.0f;
    }
    // The host may take this for the answer while later minds still run.
    area->reply.store(area->request.load());
}
