// One call of a library's mind under the guard, on a block like the one a
// robot with nothing in sight gets in its first tick.
#pragma once

#include <cstdint>
#include <string>

#include "world/quarvex_brain.h"

namespace quarvex {

struct TTrialCall {
    bool bound = false;       // the worker loaded the library and found `mind`
    std::string bindError;    // when not bound: what the guard said
    bool hostFailed = false;  // not bound through no fault of the library: no worker, or no sandbox
    bool faulted = false;     // the call crashed, was refused by the sandbox or ran out of time
    std::string cause;        // when faulted: "SIGSEGV", "SIGSYS (openat)", "time limit", ...
    double seconds = 0.0;     // the call, the round trip to the worker included
    QuarvexBrain before{};    // the block handed to the mind
    QuarvexBrain after{};     // and as it came back (unchanged when it faulted)
    std::string printed;      // what the library wrote to its standard output and error, loading and in the call
    uint64_t dropped = 0;     // bytes it wrote past the capture's limit
};

// Binds the library at path in a guarded worker and calls its mind once,
// giving it timeLimit seconds.
TTrialCall guardedTrialCall(const std::string& path, double timeLimit);

}  // namespace quarvex
