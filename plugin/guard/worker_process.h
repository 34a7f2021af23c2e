// Starting and ending the worker processes of the mind hosts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace quarvex {

// The worker executable: next to the running program (the build tree), else
// where the install rules put it relative to the program.
std::string defaultWorkerPath();

// A shared area of the given size: an anonymous memory file (memfd), mapped
// here. fd is -1 and memory null when it could not be made.
struct TSharedArea {
    int fd = -1;
    void* memory = nullptr;
    std::size_t bytes = 0;
};
TSharedArea createSharedArea(std::size_t bytes);
void releaseSharedArea(TSharedArea& area);

struct TStartedWorker {
    pid_t pid = -1;   // -1: it could not be started, `error` says why (an errno)
    int output = -1;  // read end of the worker's standard output and error, non-blocking
    int error = 0;
};

// The worker's system-call filters, compiled once per process (the first
// call) into a sealed memory file that every worker started later reads:
// a tournament calls it before it forks its runs, so that no run compiles
// them again. -1 when they could not be compiled (each worker then
// compiles its own).
int workerFilters();
// What every worker start needs and a tournament does once before it forks
// its runs: the filters, and the unprivileged ids a worker of root takes.
void prepareWorkerStarts();

// Starts `worker pluginPath addressSpace ourPid [UID:GID]` (the ids of
// prepareWorkerStarts, started by root) in a process group of its
// own, with the area at descriptor 3, the compiled filters (workerFilters)
// at 4, standard input from /dev/null and standard output and error into a
// fresh pipe.
TStartedWorker startWorker(const std::string& worker, const std::string& pluginPath, uint64_t addressSpace, int areaFd);

// How a worker ended, once it has.
struct TExit {
    bool ended = false;  // false: still running
    int signal = 0;      // ended by this signal
    int status = 0;      // or exited with this status
};

// Without waiting: has the worker ended? Reaps it when it has.
TExit pollWorker(pid_t pid);
// Kills the worker's whole process group (stopped or not) and reaps the
// worker.
TExit endWorker(pid_t pid);
// The kill alone: endWorker reaps it later. Several workers told first
// die side by side, and none spins for a next request meanwhile.
void killWorker(pid_t pid);

}  // namespace quarvex
