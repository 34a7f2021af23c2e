/*
 * Runs a program with fork and execv and gathers its exit code or signal, peak memory and output.
 * Standard error, and by default standard output, go to temporary files that wait() reads back
 * once it has reaped the child. pid_ is positive only while a child is unreaped; wait() resets it,
 * so the destructor kills only a child nobody waited for. Call wait() once per object, since wait4
 * with -1 takes any child.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace quarvex::testing {

namespace {

std::string slurp(int fd) {
    std::string text;
    // The child shares this descriptor's offset, so its writes have left it at the end.
    lseek(fd, 0, SEEK_SET);
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

int tempFile() {
    char name[] = "/tmp/quarvex-run-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    // The nameless file lasts until its last descriptor closes, so nothing stays behind in /tmp.
    unlink(name);
    return fd;
}

// The child's standard output, open in this process until the fork.
int stdoutFor(TStdout out, int file) {
    switch (out) {
    case TStdout::file: return file;
    case TStdout::full: return open("/dev/full", O_WRONLY | O_CLOEXEC);
    case TStdout::closedPipe: {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // Closed before the fork, so the child's very first write already finds no reader.
        close(fds[0]);
        return fds[1];
    }
    }
    return -1;
}

}  // namespace

TRunningProgram::TRunningProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd, TStdout out) {
    // Files rather than pipes: a child that writes much cannot block on a
    // parent that waits.
    outFd_ = tempFile();
    errFd_ = tempFile();
    const int childOut = stdoutFor(out, outFd_);
    if (childOut < 0) throw std::runtime_error("cannot open the child's standard output");
    // Built before the fork, so the child need not allocate; the pointers borrow from program and
    // args.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(childOut, 1);
        dup2(errFd_, 2);
        // _exit skips the exit handlers and stdio buffers copied from the parent; a failed chdir
        // or execv shows up as exit code 127.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        // A test runner may ignore SIGPIPE; the child starts as a shell's would.
        signal(SIGPIPE, SIG_DFL);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (childOut != outFd_) close(childOut);
}

TRunningProgram::~TRunningProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        wait();
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

TRunResult TRunningProgram::wait() {
    int status = 0;
    struct rusage usage {};
    // A signal handled in this process can interrupt the wait; without the retry the child would
    // stay unreaped.
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {}
    pid_ = -1;
    TRunResult result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.maxRssKb = usage.ru_maxrss;
    result.out = slurp(outFd_);
    result.err = slurp(errFd_);
    return result;
}

TRunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      TStdout out) {
    return TRunningProgram(program, args, cwd, out).wait();
}

}  // namespace quarvex::testing
