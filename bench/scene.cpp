/*
 * Builds a four-entry inventory list, populates the world from it, then runs the warmup ticks, so
 * the caller gets a battle already under way.
 */
#include "bench/scene.h"

#include <cstdio>
#include <memory>

#include "engine/tick.h"
#include "setup/populate.h"

namespace quarvex::bench {

namespace {

class TStderrMessages : public TMessages {
public:
    // Standard error keeps these messages out of the results, which the benchmarks print to
    // standard output.
    void showMessage(const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
};

}  // namespace

void benchBattle(TWorld& world, TInProcessMinds& minds, TBenchMind mind, TSize client, int warmup) {
    static const char* const kinds[] = {"a", "b", "c", "d"};
    const std::string base = mind == TBenchMind::grellox ? "grellox_" : "turner_";
    static const char* const colours[] = {"Rosso", "Blu", "Verde", "Giallo"};
    std::unique_ptr<TInventario> head;
    TInventario* tail = nullptr;
    for (int k = 0; k < 4; ++k) {
        auto entry = std::make_unique<TInventario>();
        // For grellox and k = 0 this gives grellox_a.so.
        entry->dllname = base + kinds[k] + ".so";
        entry->dllpath = std::string(QUARVEX_BENCH_MINDS) + "/" + entry->dllname;
        entry->numtext = "50";
        entry->coltext = colours[k];
        // Turners pay for a turn and a move every tick: enough energy that
        // none dies in a benchmark's run.
        if (mind == TBenchMind::turner) entry->nrgtext = "1000000";
        // Taken before the move empties entry. Each node is owned by the one before it and the
        // first by head; tail only observes.
        TInventario* raw = entry.get();
        if (tail)
            tail->next = std::move(entry);
        else
            head = std::move(entry);
        tail = raw;
    }
    TStderrMessages messages;
    populateArena(world, head.get(), minds, messages, client.width, 12345u);
    world.arena = {0, kArenaTop, client.width, client.height};
    TFrame frame;
    // A warmup of zero or less leaves the world as populated.
    for (int t = 0; t < warmup; ++t) runTick(world, frame, minds);
}

}  // namespace quarvex::bench
