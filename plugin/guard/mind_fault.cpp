/*
 * Turns fault records into text for logs and messages. The log line takes the stored `cause` as it
 * stands, so faultCause() has to fill it beforehand.
 */
#include "mind_fault.h"

#include <seccomp.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace quarvex {

std::string signalName(int signal) {
    // Yields "SEGV" without the prefix, and null for an unknown number, so 200 becomes "SIG200".
    const char* abbrev = sigabbrev_np(signal);
    return std::string("SIG") + (abbrev ? abbrev : std::to_string(signal));
}

std::string syscallName(int nr) {
    char* name = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, nr);
    if (name == nullptr) return "syscall " + std::to_string(nr);
    std::string result(name);
    // libseccomp allocates the name and leaves freeing it to the caller, hence the copy first.
    std::free(name);
    return result;
}

std::string faultCause(const TMindFault& fault) {
    switch (fault.kind) {
        case TFaultKind::timeLimit:
            return "time limit";
        case TFaultKind::exited:
            return "exit " + std::to_string(fault.status);
        case TFaultKind::signal:
            break;
    }
    std::string cause = signalName(fault.signal);
    // With `syscall` at -1 the cause stays plain "SIGSYS".
    if (fault.signal == SIGSYS && fault.syscall >= 0) cause += " (" + syscallName(fault.syscall) + ")";
    return cause;
}

std::string describeFault(const TMindFault& fault) {
    return fault.plugin + ": cycle " + std::to_string(fault.cycle) + ", slot " +
           std::to_string(fault.slot) + ": " + fault.cause;
}

void showFaults(const std::vector<TMindFault>& faults, TMessages& messages) {
    for (const TMindFault& fault : faults) messages.showMessage(kMindFaultMessage, fault.plugin);
}

}  // namespace quarvex
