// The user and group a worker started by root goes on as: "nobody" and
// "nogroup" (or a group "nobody"), looked up by name, or 65534 where the
// system has neither. The program looks them up once and hands them to
// every worker it starts (a lookup is two dozen system calls and reads of
// /etc, in every run of a tournament otherwise); a worker given none looks
// them up itself.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace quarvex {

struct TUnprivilegedIds {
    // The id of nobody on most systems, and the overflow id of the kernel.
    static constexpr uid_t kFallbackId = 65534;
    uid_t uid = kFallbackId;
    gid_t gid = kFallbackId;
};

inline TUnprivilegedIds lookUpUnprivilegedIds() {
    TUnprivilegedIds ids;
    if (const passwd* pw = getpwnam("nobody")) ids.uid = pw->pw_uid;
    if (const group* gr = getgrnam("nogroup")) {
        ids.gid = gr->gr_gid;
    } else if (const group* nobody = getgrnam("nobody")) {
        ids.gid = nobody->gr_gid;
    }
    // A system whose nobody is root has no unprivileged user of that name.
    if (ids.uid == 0) ids.uid = TUnprivilegedIds::kFallbackId;
    if (ids.gid == 0) ids.gid = TUnprivilegedIds::kFallbackId;
    return ids;
}

// As the worker's last argument: "UID:GID".
inline std::string idsArgument(const TUnprivilegedIds& ids) {
    return std::to_string(ids.uid) + ":" + std::to_string(ids.gid);
}

// Only two ids other than root's, each a whole decimal number.
inline std::optional<TUnprivilegedIds> parseIdsArgument(const char* text) {
    const auto number = [](const char* from, char end, const char*& after) -> std::optional<unsigned long> {
        if (*from < '0' || *from > '9') return std::nullopt;
        char* stop = nullptr;
        errno = 0;
        const unsigned long n = std::strtoul(from, &stop, 10);
        if (errno != 0 || *stop != end || n == 0 || n > 0xFFFFFFFEul) return std::nullopt;
        after = stop;
        return n;
    };
    const char* at = text;
    const std::optional<unsigned long> uid = number(at, ':', at);
    if (!uid) return std::nullopt;
    const std::optional<unsigned long> gid = number(at + 1, '\0', at);
    if (!gid) return std::nullopt;
    return TUnprivilegedIds{static_cast<uid_t>(*uid), static_cast<gid_t>(*gid)};
}

}  // namespace quarvex
