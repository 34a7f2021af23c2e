// The worker's two system-call filters. Both refuse what reaches beyond the
// worker: process creation, execve, ptrace and signals to other processes
// fault the library (SIGSYS); anything else not listed fails with an error
// code, so that a library that merely asks (reads a file, looks up system
// information) goes on. Both are loaded with TSYNC: every thread of the
// worker, including one a library started while it loaded, is under the
// same filter.
//
// Compiling them takes longer than loading them: a program that starts many
// workers (every run of a tournament starts its own) compiles them once
// (compiledFilters) and hands each worker the programs in a sealed memory
// file; the worker puts its own process id into them and loads them.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quarvex {

// The worker finds the compiled filters at this descriptor, when given.
inline constexpr int kFiltersFd = 4;

struct TCompiledFilters {
    std::vector<sock_filter> load, mind;
};

// Before the library is opened: what the dynamic loader and the library's
// constructors need (reading and mapping files, which Landlock confines to
// the library and the system's library folders), nothing else. Also sets
// no_new_privs. False when the filter could not be loaded. `compiled`: the
// programs compiled beforehand, else they are compiled here.
bool enterLoadSandbox(const TCompiledFilters* compiled = nullptr);

// After the library is bound, for the mind calls: memory, the handshake,
// clocks, random numbers, writing to standard output and error, threads.
// Opening any file fails with EACCES.
bool enterMindSandbox(const TCompiledFilters* compiled = nullptr);

// Both filters compiled for a process yet unknown: the worker's id stands
// as a placeholder that forFiltersOf() replaces. Empty when libseccomp
// failed.
std::optional<TCompiledFilters> compileFilters();
// The filters for this process: every comparison with the placeholder
// compares with its own id instead. Empty when none was found (a program
// not made by compileFilters).
std::optional<TCompiledFilters> forThisProcess(TCompiledFilters compiled);

// A sealed memory file holding both programs (close-on-exec), -1 when it
// could not be made; and the programs read back from one.
int filtersFile(const TCompiledFilters& compiled);
std::optional<TCompiledFilters> readFiltersFile(int fd);

}  // namespace quarvex
