// Running quarvex-run as a child process and collecting what it did.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quarvex::testing {

struct TRunResult {
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;
    std::string out, err;
    long maxRssKb = 0;  // peak resident size of this child alone
};

// Where the child's standard output goes.
enum class TStdout {
    file,        // collected into TRunResult::out
    full,        // /dev/full: every write fails with ENOSPC
    closedPipe,  // a pipe whose reading end is closed: EPIPE
};

// A child started and not yet waited for, so that a test can act on it
// while it runs.
class TRunningProgram {
public:
    TRunningProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
                    TStdout out = TStdout::file);
    ~TRunningProgram();
    TRunningProgram(const TRunningProgram&) = delete;
    TRunningProgram& operator=(const TRunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the child to end.
    TRunResult wait();

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
};

// Runs program with args in folder cwd (empty: the test's own), standard
// input from /dev/null, and waits for it.
TRunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
                      TStdout out = TStdout::file);

}  // namespace quarvex::testing
