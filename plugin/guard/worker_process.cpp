#include "plugin/guard/worker_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "installed/installed_config.h"
#include "installed/installed_paths.h"
#include "plugin/guard/seccomp_filters.h"
#include "plugin/guard/unprivileged_ids.h"

extern char** environ;

namespace quarvex {

std::string defaultWorkerPath() { return findBesideOrInstalled("quarvex-mindhost", QUARVEX_BIN_TO_LIBEXEC); }

namespace {

// Looked up once per process, and only where a worker would use them.
const std::string& workerIdsArgument() {
    static const std::string argument = geteuid() == 0 ? idsArgument(lookUpUnprivilegedIds()) : std::string();
    return argument;
}

}  // namespace

void prepareWorkerStarts() {
    workerFilters();
    workerIdsArgument();
}

int workerFilters() {
    static const int fd = [] {
        const std::optional<TCompiledFilters> compiled = compileFilters();
        const int made = compiled ? filtersFile(*compiled) : -1;
        if (made < 0) return -1;
        // Well above the numbers a worker's descriptors are moved to, so
        // that moving the area to 3 never overwrites it first.
        const int kept = fcntl(made, F_DUPFD_CLOEXEC, 10);
        close(made);
        return kept;
    }();
    return fd;
}

TSharedArea createSharedArea(std::size_t bytes) {
    TSharedArea area;
    // Close-on-exec here; the worker gets its own copy through dup2, which
    // also keeps it out of any other child this program starts.
    const int fd = memfd_create("quarvex-mind-area", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return area;
    // The worker holds the file too: sealed at its size, it can neither
    // grow it (memory no limit of the worker counts, kept for as long as
    // this program keeps the area) nor shrink it under this program's
    // mapping (which would fault here), nor seal it against the next worker.
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return area;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return area;
    }
    area.fd = fd;
    area.memory = memory;
    area.bytes = bytes;
    return area;
}

void releaseSharedArea(TSharedArea& area) {
    if (area.memory != nullptr) munmap(area.memory, area.bytes);
    if (area.fd >= 0) close(area.fd);
    area = TSharedArea{};
}

TStartedWorker startWorker(const std::string& worker, const std::string& pluginPath, uint64_t addressSpace,
                           int areaFd) {
    TStartedWorker started;
    std::string limit = std::to_string(addressSpace);
    std::string parent = std::to_string(getpid());
    std::string ids = workerIdsArgument();
    std::vector<char*> argv = {const_cast<char*>(worker.c_str()), const_cast<char*>(pluginPath.c_str()), limit.data(),
                               parent.data()};
    if (!ids.empty()) argv.push_back(ids.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        started.error = errno;
        return started;
    }
    // Room for a whole run's capture, so that a mind that prints a lot in a
    // tick does not wait for the host to read (the system may grant less).
    fcntl(pipeFds[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // dup2 onto the same number clears close-on-exec as well (glibc >= 2.29).
    posix_spawn_file_actions_adddup2(&actions, areaFd, 3);
    if (const int filters = workerFilters(); filters >= 0)
        posix_spawn_file_actions_adddup2(&actions, filters, kFiltersFd);

    // The worker starts with default signal handling and nothing blocked,
    // whatever this program has done with its own, in a group of its own:
    // ending it ends the group.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, worker.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        started.error = rc;
        return started;
    }
    started.pid = pid;
    started.output = pipeFds[0];
    return started;
}

namespace {

TExit decode(int status) {
    TExit e;
    e.ended = true;
    if (WIFSIGNALED(status))
        e.signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        e.status = WEXITSTATUS(status);
    return e;
}

}  // namespace

TExit pollWorker(pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return decode(status);
    // Someone else reaped it (SIGCHLD ignored): it is gone all the same.
    if (r < 0 && errno == ECHILD) return TExit{true, 0, 0};
    return TExit{};
}

void killWorker(pid_t pid) {
    // SIGKILL ends a stopped process too, and cannot be blocked or caught.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

TExit endWorker(pid_t pid) {
    killWorker(pid);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid) return decode(status);
    return TExit{true, 0, 0};
}

}  // namespace quarvex
