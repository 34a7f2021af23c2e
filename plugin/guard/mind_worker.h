// The host's record of one plug-in library and the worker process that runs
// its minds. Robots bound to the library hold its address as `lib`.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mind_area.h"
#include "mind_fault.h"
#include "worker_process.h"
#include "world/world.h"

namespace quarvex {

struct TWorkerSettings {
    std::string executable;   // the worker program
    uint64_t addressSpace = 0;
    int64_t bindLimitNanos = 0;
};

class TMindWorker {
public:
    TMindWorker(std::string path, std::string dllname);
    ~TMindWorker();
    TMindWorker(const TMindWorker&) = delete;
    TMindWorker& operator=(const TMindWorker&) = delete;

    // Starts a fresh worker and waits until it has bound the library. Its
    // result: kBindOk, or why the library cannot be used.
    TBindState start(const TWorkerSettings& settings);

    bool running() const { return pid_ > 0 && !faulted_; }
    bool faulted() const { return faulted_; }
    const std::string& path() const { return path_; }
    void setName(const std::string& dllname) { dllname_ = dllname; }

    // The robots of this library in the current tick, in table order.
    std::vector<int> tickSlots;

    // Copies the robots' blocks into the area and wakes the worker.
    void post(const TWorld& world);
    // Waits for the worker's answer to the last post, until the absolute
    // monotonic time `deadline` (ns). False when the worker faulted: it has
    // then been ended and `fault` describes why.
    bool await(int64_t deadline, int32_t cycle, TMindFault& fault);
    // Copies the blocks back into the robots of `tickSlots`.
    void collect(TWorld& world) const;

private:
    TMindArea& area() const { return *static_cast<TMindArea*>(shared_.memory); }
    void stop();
    // Marks the library faulted and fills in what is known of the fault.
    void fail(TMindFault& fault, int32_t cycle, TFaultKind kind, const TExit& exit);

    std::string path_;
    std::string dllname_;
    TSharedArea shared_;
    pid_t pid_ = -1;
    uint32_t seq_ = 1;  // the bind answer is 1; calls count on from there
    bool faulted_ = false;
};

}  // namespace quarvex
