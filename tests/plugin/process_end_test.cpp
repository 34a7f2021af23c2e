// One wording for a child that died, whoever waited for it, and one path
// for the loader, in this process or in a worker.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "plugin/mind_fault.h"
#include "plugin/mind_host.h"

namespace quarvex {
namespace {

// The status waitpid reports for a real child that does `act`.
int statusOf(const std::function<void()>& act, int options = 0) {
    const pid_t pid = fork();
    if (pid == 0) {
        act();
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, options), pid);
    if (WIFSTOPPED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return status;
}

TEST(ProcessEnd, OneWordingForEveryWayAChildEnds) {
    const struct {
        const char* name;
        std::function<void()> act;
        int options;
        const char* expected;
    } cases[] = {
        {"clean exit", [] {}, 0, "exit 0"},
        {"exit status", [] { _exit(3); }, 0, "exit 3"},
        {"killed", [] { raise(SIGKILL); }, 0, "SIGKILL"},
        // The default action, whatever handler a sanitizer put there.
        {"crashed",
         [] {
             signal(SIGSEGV, SIG_DFL);
             raise(SIGSEGV);
         },
         0, "SIGSEGV"},
        {"stopped", [] { raise(SIGSTOP); }, WUNTRACED, "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waitStatusCause(statusOf(c.act, c.options)), c.expected);
    }
    // The worker's decoded end says it the same way.
    EXPECT_EQ(processEndCause(SIGSEGV, 0), "SIGSEGV");
    EXPECT_EQ(processEndCause(0, 3), "exit 3");
    EXPECT_EQ(processEndCause(64, 0), "SIG64");
}

TEST(LoaderPath, ABareNameIsAFileOfTheCurrentFolder) {
    EXPECT_EQ(loaderPath("grellox.so"), "./grellox.so");
    EXPECT_EQ(loaderPath("./grellox.so"), "./grellox.so");
    EXPECT_EQ(loaderPath("minds/grellox.so"), "minds/grellox.so");
    EXPECT_EQ(loaderPath("/usr/lib/grellox.so"), "/usr/lib/grellox.so");
}

}  // namespace
}  // namespace quarvex
