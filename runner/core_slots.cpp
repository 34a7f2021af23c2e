#include "runner/core_slots.h"

#include <sched.h>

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

TCoreSlots::TCoreSlots() : TCoreSlots(allowedCores()) {}

TCoreSlots::TCoreSlots(std::vector<int> cores) : cores_(std::move(cores)), users_(cores_.size(), 0) {}

int TCoreSlots::take() {
    if (cores_.empty()) return -1;
    const auto least = std::min_element(users_.begin(), users_.end());
    ++*least;
    return cores_[static_cast<std::size_t>(least - users_.begin())];
}

void TCoreSlots::give(int core) {
    const auto it = std::find(cores_.begin(), cores_.end(), core);
    if (it == cores_.end()) return;
    int& users = users_[static_cast<std::size_t>(it - cores_.begin())];
    if (users > 0) --users;
}

}  // namespace quarvex
