// The system calls a worker keeps once its library is bound: enough to run
// minds (memory, the handshake, the clock, writing to its inherited standard
// output and error, dying), nothing that reaches files, the network, other
// processes or privileges.
#pragma once

namespace quarvex {

// Loads the filter into the calling process (no_new_privs is set with it).
// Any other call raises SIGSYS with the call's number in si_syscall. Returns
// false when the filter could not be loaded.
bool enterSandbox();

// The same for a whole run of the program that calls its minds in-process:
// also writes to resultFd, and arms its own interval timer (the per-tick
// time limit).
bool enterRunSandbox(int resultFd);

}  // namespace quarvex
