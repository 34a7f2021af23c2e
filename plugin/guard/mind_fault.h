// What the program learns when a guarded mind library stops working.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/messages.h"

namespace quarvex {

inline constexpr const char* kMindFaultMessage = "La dll su riportata ha smesso di funzionare!";

enum class TFaultKind {
    signal,      // the worker died of a signal (a refused system call is SIGSYS)
    timeLimit,   // no answer within the time limit
    exited,      // the worker ended by itself (a mind called exit)
};

struct TMindFault {
    std::string plugin;   // the library's file name as listed: the message's caption
    std::string path;     // the path it was bound from
    int32_t cycle = 0;    // the tick in which it stopped
    int slot = -1;        // the robot whose mind was running, else the library's first robot of the tick
    TFaultKind kind = TFaultKind::signal;
    int signal = 0;       // kind signal
    int syscall = -1;     // SIGSYS raised by the sandbox: the refused call's number
    int status = 0;       // kind exited
    std::string cause;    // "SIGSEGV", "SIGSYS (openat)", "time limit", "exit 0"
};

// "SIGSEGV"; "SIG" and the number for a signal without a name.
std::string signalName(int signal);
// The name of a system call of this machine's architecture, else its number.
std::string syscallName(int nr);
// Fills cause from kind, signal, syscall and status.
std::string faultCause(const TMindFault& fault);

// One line for a log: "grellox.so: cycle 12, slot 3: SIGSEGV".
std::string describeFault(const TMindFault& fault);

// The program's message for each fault, captioned with the library's name.
void showFaults(const std::vector<TMindFault>& faults, TMessages& messages);

}  // namespace quarvex
