/*
 * Turns process endings and recorded mind faults into text for people. Signals and exit codes
 * become short causes; a fault's cause and the worker's report, if any, form one reason, shared by
 * the one-line description and the shown message.
 */
#include "plugin/mind_fault.h"

#include <seccomp.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "world/shown_name.h"

namespace quarvex {

std::string signalName(int signal) {
    // The abbreviation lacks its prefix (11 gives SEGV, hence SIGSEGV) and is null for a signal
    // without one, which then shows its number.
    const char* abbrev = sigabbrev_np(signal);
    return abbrev ? std::string("SIG") + abbrev : "SIG" + std::to_string(signal);
}

// A nonzero signal wins; exitStatus counts only when signal is 0, so (0, 3) gives "exit 3".
std::string processEndCause(int signal, int exitStatus) {
    return signal != 0 ? signalName(signal) : "exit " + std::to_string(exitStatus);
}

std::string waitStatusCause(int status) {
    if (WIFSIGNALED(status)) return processEndCause(WTERMSIG(status), 0);
    if (WIFEXITED(status)) return processEndCause(0, WEXITSTATUS(status));
    return "stopped";
}

std::string syscallName(int nr) {
    char* name = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, nr);
    if (name == nullptr) return "syscall " + std::to_string(nr);
    // libseccomp allocates the name and the caller must free it, so it is copied first.
    std::string result(name);
    std::free(name);
    return result;
}

std::string faultReason(const TMindFault& fault) {
    if (fault.workerReport.empty()) return fault.cause;
    return fault.cause + " (" + fault.workerReport + ", reported by the worker)";
}

std::string describeFault(const TMindFault& fault) {
    return shownName(fault.plugin) + ": cycle " + std::to_string(fault.cycle) + ", slot " + std::to_string(fault.slot) +
           ": " + faultReason(fault);
}

// One entry per fault, in the same order; duplicates stay.
std::vector<TFaultedKind> faultedKinds(const std::vector<TMindFault>& faults) {
    std::vector<TFaultedKind> kinds;
    for (const TMindFault& f : faults) kinds.push_back({f.plugin, f.cycle});
    return kinds;
}

std::string describeHostFailure(const THostFailure& failure) { return failure.plugin + ": " + failure.message; }

std::string faultMessage(const TMindFault& fault) { return std::string(kMindFaultMessage) + "\n" + faultReason(fault); }

void showFaults(const std::vector<TMindFault>& faults, TMessages& messages) {
    for (const TMindFault& fault : faults) messages.showMessage(faultMessage(fault), fault.plugin);
}

}  // namespace quarvex
