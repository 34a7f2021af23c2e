#include "refused_calls.h"

#include <array>
#include <string_view>

namespace quarvex {

namespace {

struct TGroup {
    std::string_view what;
    std::initializer_list<std::string_view> names;
};

// What plugin/guard/sandbox.cpp lets through is memory, the clock, writing to
// standard output and error, and dying. These are the common ways past it.
const std::array<TGroup, 7> kGroups = {{
    {"opens files",
     {"open", "open64", "openat", "openat64", "creat", "creat64", "fopen", "fopen64", "freopen", "freopen64",
      "opendir", "dlopen", "shm_open", "mkfifo", "tmpfile", "tmpfile64", "__open_2", "__open64_2", "__openat_2",
      "__openat64_2"}},
    {"changes files",
     {"unlink", "unlinkat", "remove", "rename", "renameat", "mkdir", "mkdirat", "rmdir", "truncate", "chmod",
      "chown", "link", "symlink"}},
    {"looks at files", {"stat", "stat64", "lstat", "lstat64", "access", "faccessat", "readlink", "chdir", "getcwd"}},
    {"reads",
     {"read", "pread", "pread64", "readv", "fread", "fgets", "getchar", "scanf", "fscanf", "__isoc99_scanf",
      "__isoc99_fscanf", "__read_chk", "__fread_chk", "__fgets_chk", "getrandom"}},
    {"starts processes or threads",
     {"fork", "vfork", "clone", "execve", "execv", "execvp", "execvpe", "execl", "execlp", "execle", "fexecve",
      "system", "popen", "posix_spawn", "posix_spawnp", "daemon", "pthread_create"}},
    {"uses the network",
     {"socket", "socketpair", "connect", "bind", "listen", "accept", "accept4", "send", "sendto", "sendmsg",
      "recv", "recvfrom", "recvmsg", "getaddrinfo", "gethostbyname"}},
    {"reaches other processes or waits",
     {"kill", "ptrace", "prctl", "setuid", "setgid", "sleep", "usleep", "nanosleep", "clock_nanosleep", "pause",
      "ioctl"}},
}};

}  // namespace

std::vector<TRefusedCall> refusedCalls(const std::vector<std::string>& undefined) {
    std::vector<TRefusedCall> found;
    for (const std::string& name : undefined) {
        for (const TGroup& group : kGroups) {
            for (std::string_view refused : group.names) {
                if (name == refused) found.push_back({name, std::string(group.what)});
            }
        }
    }
    return found;
}

}  // namespace quarvex
