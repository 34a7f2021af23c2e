// The guard of one tournament run. Every run already has a process of its
// own, so its minds are called in that process, which is then locked down
// as a mind worker is: after the plug-ins are bound it may not open files,
// create sockets or processes, its address space is limited, and each tick's
// minds have a time limit. A mind that faults ends its run only; the run is
// reported as failed with the plug-in, cycle, slot and cause.
//
// This costs the tick nothing, where a worker process per library would
// cost a round trip per library and tick, which on a machine whose cores
// are all running other runs costs more than the tick itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/bind_mind.h"

namespace quarvex {

// Exit status of a run whose mind faulted; its result pipe then holds
// {"fault": "..."}.
inline constexpr int kRunFaultExit = 5;

class TRunGuard : public TMindHost {
public:
    TRunGuard(int resultFd, double timeLimit, uint64_t addressSpace = uint64_t{1} << 30);

    std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname,
                                     TMessages& messages) override;
    // The first call locks the process down: every plug-in is bound by then.
    void callMinds(TWorld& world) override;

private:
    void lockDown();

    TInProcessMinds minds_;
    int resultFd_;
    double timeLimit_;
    uint64_t addressSpace_;
    bool locked_ = false;
};

}  // namespace quarvex
