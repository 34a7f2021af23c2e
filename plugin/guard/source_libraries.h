// Libraries whose robots are all energy sources. Their minds are never
// called, so a run needs no worker for them: only to know whether the
// library binds, and what binding it did (its message, a fault in its
// constructor, what it printed). A tournament finds that out once, in a
// worker of its own, and every run takes the finding instead of starting
// one more worker. Nothing of the library's memory is kept: only what this
// program concluded of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/mind_fault.h"

namespace quarvex {

struct TGuardOptions;

struct TSourceBinding {
    std::string path;      // as the loader takes it
    bool bound = false;    // its robots are placed
    std::string message;   // shown when it did not bind (or faulted binding)
    bool faulted = false;  // its constructor stopped the worker: `fault` says how
    TMindFault fault;
    std::string output;  // what it printed while it bound
    uint64_t dropped = 0;
};

class TSourceLibraries {
public:
    // What binding the library at `path` did, when already known.
    const TSourceBinding* find(const std::string& path) const;
    // Binds the library in a worker of its own with these options (those a
    // run would bind it with), notes the outcome and ends the worker.
    // Nothing when already known.
    void learn(const std::string& path, const std::string& dllname, const TGuardOptions& options);
    bool empty() const { return known_.empty(); }

private:
    std::vector<TSourceBinding> known_;
};

}  // namespace quarvex
