#include "plugin/guard/worker/landlock.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace quarvex {

namespace {

// The ruleset attribute as later kernels know it; this system's header may
// stop at the file-system rights. The kernel takes the size it is given.
struct TRulesetAttr {
    uint64_t handledFs;
    uint64_t handledNet;  // ABI 4
    uint64_t scoped;      // ABI 6
};
constexpr uint64_t kNetBindTcp = 1u << 0, kNetConnectTcp = 1u << 1;
constexpr uint64_t kScopeAbstractUnixSocket = 1u << 0, kScopeSignal = 1u << 1;
constexpr uint64_t kFsTruncate = 1u << 14;  // ABI 3
constexpr uint64_t kFsIoctlDev = 1u << 15;  // ABI 5

int createRuleset(const TRulesetAttr* attr, std::size_t size, uint32_t flags) {
    return static_cast<int>(syscall(SYS_landlock_create_ruleset, attr, size, flags));
}

// Every access right the given ABI knows of, so that all of them are
// refused unless a rule grants them.
uint64_t handledFileRights(int abi) {
    uint64_t rights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
                      LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                      LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                      LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                      LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) rights |= kFsTruncate;
    if (abi >= 5) rights |= kFsIoctlDev;
    return rights;
}

// A folder or a file that may be read (and mapped executable) but not changed.
bool allowReading(int ruleset, const std::string& path) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;  // a folder this system does not have
    struct stat st {};
    landlock_path_beneath_attr rule{};
    rule.allowed_access = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) rule.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
    rule.parent_fd = fd;
    const long rc = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    close(fd);
    return rc == 0;
}

}  // namespace

std::vector<std::string> loaderFolders() {
    return {
        "/lib", "/lib64", "/usr/lib", "/usr/lib64", "/usr/local/lib", "/etc/ld.so.cache",
#if defined(__SANITIZE_ADDRESS__)
            // The sanitizer's runtime reads the worker's own memory map
            // whenever a library is loaded (test builds only).
            "/proc/self",
#endif
    };
}

int restrictFiles(const std::string& library, const std::vector<std::string>& readable) {
    const int abi = createRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi <= 0) return 0;

    TRulesetAttr attr{};
    attr.handledFs = handledFileRights(abi);
    std::size_t size = offsetof(TRulesetAttr, handledNet);
    if (abi >= 4) {
        attr.handledNet = kNetBindTcp | kNetConnectTcp;
        size = offsetof(TRulesetAttr, scoped);
    }
    if (abi >= 6) {
        attr.scoped = kScopeSignal | kScopeAbstractUnixSocket;
        size = sizeof attr;
    }
    const int ruleset = createRuleset(&attr, size, 0);
    if (ruleset < 0) return -1;
    bool ok = allowReading(ruleset, library);
    for (const std::string& path : readable) ok = ok && allowReading(ruleset, path);
    ok = ok && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return ok ? abi : -1;
}

}  // namespace quarvex
