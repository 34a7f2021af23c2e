// What the program learns when a plug-in library stops working: one record,
// shown by the window, written to the trace and kept in the results file.
// And its opposite, when the host itself could not run a library at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fault_rank.h"
#include "world/messages.h"

namespace quarvex {

inline constexpr const char* kMindFaultMessage = "La dll su riportata ha smesso di funzionare!";

struct TMindFault {
    std::string plugin;  // the library's file name as listed: the message's caption
    int32_t cycle = 0;   // the tick in which it stopped
    int slot = -1;       // the robot whose mind was running, else the library's first robot of the tick
    // Why, as the host found it: "time limit", "SIGSEGV", "exit 3",
    // "output limit". Never a word the library could have written.
    std::string cause;
    // What the worker said of itself before it died (the system call the
    // sandbox refused), when it said anything: "openat". A library can
    // forge it, so it is kept apart from the cause.
    std::string workerReport;
    bool operator==(const TMindFault&) const = default;
};

// The host could not give a library a worker: the worker program is
// missing, cannot start, belongs to another build or is no worker at all,
// or the sandbox could not be set up. No code of the library ran, so it is
// the host's failure, never the library's: a battle with one does not start,
// and is never counted as a result.
struct THostFailure {
    std::string plugin;   // the library's file name as listed: the message's caption
    std::string message;  // what is missing or wrong, naming the program or the step
    bool operator==(const THostFailure&) const = default;
};

// "grellox.so: cannot start the mind worker /usr/lib/quarvex/quarvex-mindhost: No such file or directory".
std::string describeHostFailure(const THostFailure& failure);

// The kinds of the faulted libraries with their cycles, as the ranking
// takes them (engine/fault_rank.h).
std::vector<TFaultedKind> faultedKinds(const std::vector<TMindFault>& faults);

// "SIGSEGV"; "SIG" and the number for a signal without a name.
std::string signalName(int signal);
// How a child process ended, one wording for every child (a mind's worker,
// a tournament's run): "SIGSEGV" when a signal ended it, else "exit 3".
std::string processEndCause(int signal, int exitStatus);
// The same from a status of waitpid; "stopped" for a child that only stopped.
std::string waitStatusCause(int status);
// The name of a system call of this machine's architecture, else "syscall N".
std::string syscallName(int nr);

// The cause with the worker's report, if any: "SIGSYS (openat, reported by
// the worker)".
std::string faultReason(const TMindFault& fault);

// One line for a log: "grellox.so: cycle 12, slot 3: SIGSEGV", the plug-in's
// name escaped (world/shown_name.h).
std::string describeFault(const TMindFault& fault);

// The message box's text: the program's message, then the reason on a
// line of its own.
std::string faultMessage(const TMindFault& fault);

// The program's message for each fault, captioned with the library's name.
void showFaults(const std::vector<TMindFault>& faults, TMessages& messages);

}  // namespace quarvex
