// The worker's two system-call filters. Both refuse what reaches beyond the
// worker: process creation, execve, ptrace and signals to other processes
// fault the library (SIGSYS); anything else not listed fails with an error
// code, so that a library that merely asks (reads a file, looks up system
// information) goes on. Both are loaded with TSYNC: every thread of the
// worker, including one a library started while it loaded, is under the
// same filter.
#pragma once

namespace quarvex {

// Before the library is opened: what the dynamic loader and the library's
// constructors need (reading and mapping files, which Landlock confines to
// the library and the system's library folders), nothing else. Also sets
// no_new_privs. False when the filter could not be loaded.
bool enterLoadSandbox();

// After the library is bound, for the mind calls: memory, the handshake,
// clocks, random numbers, writing to standard output and error, threads.
// Opening any file fails with EACCES.
bool enterMindSandbox();

}  // namespace quarvex
