// Which core each run of a tournament or league takes. A run, its mind
// workers and their threads all stay on the core it is given, so that every
// hand-off between them is a switch on that core and none wakes another.
#pragma once

#include <cstddef>
#include <vector>

namespace quarvex {

class TCoreSlots {
public:
    // The cores this process may run on, in the kernel's order, taken from
    // a place that this process's id picks, so that two tournaments started
    // side by side do not both begin with the first core.
    TCoreSlots();
    // `first`: where in `cores` taking begins.
    explicit TCoreSlots(std::vector<int> cores, std::size_t first = 0);

    // The core with the fewest runs on it now (the first such in order,
    // from `first` on, round the end): with no more runs than cores each
    // gets one of its own, and beyond that they share them evenly.
    int take();
    void give(int core);

    const std::vector<int>& cores() const { return cores_; }

private:
    std::vector<int> cores_;
    std::vector<int> users_;  // runs on cores_[k]
    std::size_t first_ = 0;
};

}  // namespace quarvex
