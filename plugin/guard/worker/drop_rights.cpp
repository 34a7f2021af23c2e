#include "plugin/guard/worker/drop_rights.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace quarvex {

namespace {

bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// Drops every capability of the bounding set. Only with CAP_SETPCAP can
// it: without, the set stays as it is and, under no_new_privs and with
// nothing permitted, grants nothing, so the worker does not ask for each.
void emptyBoundingSet() {
    __user_cap_data_struct data[2]{};
    if (!capabilities(data, false) || (data[CAP_TO_INDEX(CAP_SETPCAP)].effective & CAP_TO_MASK(CAP_SETPCAP)) == 0)
        return;
    for (int cap = 0; cap <= 63; ++cap) {
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) < 0 && errno == EINVAL) break;  // past the kernel's last capability
    }
}

bool noCapabilityLeft() {
    __user_cap_data_struct data[2]{};
    if (!capabilities(data, false)) return false;
    // The kernel keeps no capability ambient that is not both permitted and
    // inheritable: with those empty, so is the ambient set.
    for (const auto& d : data) {
        if (d.effective != 0 || d.permitted != 0 || d.inheritable != 0) return false;
    }
    return true;
}

// A copy of the file in memory, owned by the user the worker is now: a
// file that only root may read cannot be opened again by its path nor
// through /proc once the user is changed. -1 when it cannot be made.
int copyToMemory(int fd) {
    const int copy = static_cast<int>(syscall(SYS_memfd_create, "mind", MFD_CLOEXEC));
    if (copy < 0) return -1;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0) return copy;
        if (got < 0 && errno == EINTR) continue;
        bool written = got > 0;
        for (ssize_t at = 0; written && at < got;) {
            const ssize_t n = write(copy, chunk + at, static_cast<std::size_t>(got - at));
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            at += n;
        }
        if (!written) {
            close(copy);
            return -1;
        }
    }
}

}  // namespace

TDroppedRights dropRights(const std::string& library, const std::optional<TUnprivilegedIds>& given) {
    TDroppedRights out;
    out.loadPath = out.rulePath = library;
    uid_t ruid = 0, euid = 0, suid = 0;
    getresuid(&ruid, &euid, &suid);
    const bool root = ruid == 0 || euid == 0 || suid == 0;
    int fd = -1;
    TUnprivilegedIds ids;
    if (root) {
        ids = given ? *given : lookUpUnprivilegedIds();
        fd = open(library.c_str(), O_RDONLY | O_CLOEXEC);
    }

    emptyBoundingSet();
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    if (root) {
        // Groups first: with the user changed, the right to change them is gone.
        out.switched = setgroups(0, nullptr) == 0 && setresgid(ids.gid, ids.gid, ids.gid) == 0 &&
                       setresuid(ids.uid, ids.uid, ids.uid) == 0;
        // Half done (a user namespace that maps the group but not the
        // user): the worker stays root, with no capability.
    }
    __user_cap_data_struct none[2]{};
    out.ok = capabilities(none, true) && noCapabilityLeft();

    if (fd >= 0 && out.switched && access(library.c_str(), R_OK) != 0) {
        const int copy = copyToMemory(fd);
        if (copy >= 0) {
            out.loadPath = "/proc/self/fd/" + std::to_string(copy);
            out.rulePath = "/proc/self/fd/" + std::to_string(fd);
            fd = -1;  // kept open: the Landlock rule is made through it
        }
    }
    if (fd >= 0) close(fd);
    return out;
}

}  // namespace quarvex
