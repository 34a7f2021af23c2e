// What the program learns when a plug-in library stops working: one record,
// shown by the window, written to the trace and kept in the results file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/messages.h"

namespace quarvex {

inline constexpr const char* kMindFaultMessage = "La dll su riportata ha smesso di funzionare!";

struct TMindFault {
    std::string plugin;   // the library's file name as listed: the message's caption
    int32_t cycle = 0;    // the tick in which it stopped
    int slot = -1;        // the robot whose mind was running, else the library's first robot of the tick
    // Why, as the host found it: "time limit", "SIGSEGV", "exit 3",
    // "output limit". Never a word the library could have written.
    std::string cause;
    // What the worker said of itself before it died (the system call the
    // sandbox refused), when it said anything: "openat". A library can
    // forge it, so it is kept apart from the cause.
    std::string workerReport;
    bool operator==(const TMindFault&) const = default;
};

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
