/*
 * Looks up imported names in a fixed table that groups library functions by what they do and by
 * whether calling them ends the mind. The Rust exemption is a separate question that the lookup
 * does not consult, so a caller that wants it must ask for each name.
 */
#include "kit/refused_calls.h"

#include <array>
#include <string_view>

namespace quarvex {

namespace {

// The views and the list own nothing. They stay valid because the table is built in place from
// literals at namespace scope; a TGroup filled in a function and returned would leave names
// dangling.
struct TGroup {
    std::string_view what;
    bool ends;
    std::initializer_list<std::string_view> names;
};

// What plugin/guard/worker/seccomp_filters.cpp does with a mind's calls:
// creating processes, running programs, tracing and signalling other
// processes end it; threads, files, the network and devices fail. Memory,
// sleeping, clocks, random numbers and writing to standard output and error
// are allowed.
const std::array<TGroup, 6> kGroups = {{
    {"starts processes or programs",
     true,
     {"fork", "vfork", "execve", "execv", "execvp", "execvpe", "execl", "execlp", "execle", "fexecve", "system",
      "popen", "posix_spawn", "posix_spawnp", "daemon"}},
    {"reaches other processes", true, {"kill", "ptrace", "killpg", "sigqueue"}},
    {"starts threads", false, {"pthread_create", "thrd_create"}},
    {"opens files", false, {"open",    "open64",    "openat",    "openat64",   "creat",      "creat64",     "fopen",
                            "fopen64", "freopen",   "freopen64", "opendir",    "dlopen",     "shm_open",    "mkfifo",
                            "tmpfile", "tmpfile64", "__open_2",  "__open64_2", "__openat_2", "__openat64_2"}},
    {"changes or looks at files", false, {"unlink", "unlinkat", "remove",  "rename", "renameat",  "mkdir",    "mkdirat",
                                          "rmdir",  "truncate", "chmod",   "chown",  "link",      "symlink",  "stat",
                                          "stat64", "lstat",    "lstat64", "access", "faccessat", "readlink", "chdir"}},
    {"uses the network or devices",
     false,
     {"socket", "socketpair", "connect", "bind", "listen", "accept", "accept4", "sendto", "sendmsg", "recvfrom",
      "recvmsg", "getaddrinfo", "gethostbyname", "ioctl"}},
}};

}  // namespace

// Names without a match are dropped: {"puts", "open", "fork"} gives open with ends false, then
// fork with ends true. Repeated imports give repeated results.
std::vector<TRefusedCall> refusedCalls(const std::vector<std::string>& undefined) {
    std::vector<TRefusedCall> found;
    for (const std::string& name : undefined) {
        for (const TGroup& group : kGroups) {
            for (std::string_view refused : group.names) {
                // The whole name must match, so variants such as open64 need their own entries.
                // The search does not stop at a match: a name listed in two groups would be
                // reported twice.
                if (name == refused) found.push_back({name, std::string(group.what), group.ends});
            }
        }
    }
    return found;
}

// Judges the name alone; whether rustc built the library is for the caller to establish. The three
// names belong to groups whose calls merely fail, so exempting them hides no call that ends the
// mind. Keep that true when adding one.
bool linkedInByRustStd(const std::string& name) {
    static const std::initializer_list<std::string_view> kStdOwn = {"open64", "readlink", "stat64"};
    for (std::string_view own : kStdOwn) {
        if (name == own) return true;
    }
    return false;
}

}  // namespace quarvex
