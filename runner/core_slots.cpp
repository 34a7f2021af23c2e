/*
 * Hands out cores by counting their current users: take raises a core's count and give lowers it,
 * so each take needs one matching give. When the affinity call fails, the list is empty and take
 * returns -1.
 */
#include "runner/core_slots.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace quarvex {

namespace {

std::vector<int> allowedCores() {
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &set)) cores.push_back(c);
        }
    }
    return cores;
}

}  // namespace

TCoreSlots::TCoreSlots() : TCoreSlots(allowedCores(), static_cast<std::size_t>(getpid())) {}

TCoreSlots::TCoreSlots(std::vector<int> cores, std::size_t first)
    : cores_(std::move(cores)), users_(cores_.size(), 0), first_(cores_.empty() ? 0 : first % cores_.size()) {}

int TCoreSlots::take() {
    if (cores_.empty()) return -1;
    std::size_t best = first_;
    for (std::size_t n = 1; n < cores_.size(); ++n) {
        // With four cores and first_ 1 the order is 1, 2, 3, 0; the strict comparison leaves a tie
        // with the earliest.
        const std::size_t k = (first_ + n) % cores_.size();
        if (users_[k] < users_[best]) best = k;
    }
    ++users_[best];
    return cores_[best];
}

void TCoreSlots::give(int core) {
    const auto it = std::find(cores_.begin(), cores_.end(), core);
    // The -1 of an empty list ends here.
    if (it == cores_.end()) return;
    int& users = users_[static_cast<std::size_t>(it - cores_.begin())];
    if (users > 0) --users;
}

}  // namespace quarvex
