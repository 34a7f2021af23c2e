// Running quarvex-run as a child process and collecting what it did.
#pragma once

#include <string>
#include <vector>

namespace quarvex::testing {

struct TRunResult {
    int exitCode = -1;   // -1 when killed by a signal
    int signal = 0;
    std::string out, err;
    long maxRssKb = 0;   // peak resident size of this child alone
};

// Runs program with args in folder cwd (empty: the test's own), standard
// input from /dev/null, and waits for it.
TRunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd = "");

}  // namespace quarvex::testing
