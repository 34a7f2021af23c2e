#include "engine/ranking.h"

#include <utility>

namespace quarvex {

void clear(TClassifica& ranking) {
    for (int k = 0; k < kKinds; ++k) {
        ranking.kind[k].clear();
        ranking.lastdeath[k] = 0;
    }
}

void sort(TClassifica& ranking) {
    // Every pass includes the free entries too; only a strictly later death
    // moves an entry up, so ties keep their order.
    for (int bound = kKinds - 1;; --bound) {
        int swaps = 0;
        for (int k = 0; k < bound; ++k) {
            if (ranking.lastdeath[k + 1] > ranking.lastdeath[k]) {
                std::swap(ranking.lastdeath[k], ranking.lastdeath[k + 1]);
                std::swap(ranking.kind[k], ranking.kind[k + 1]);
                ++swaps;
            }
        }
        if (swaps == 0) break;
    }
}

}  // namespace quarvex
