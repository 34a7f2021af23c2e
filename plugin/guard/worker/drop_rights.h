// The worker's rights before its library is opened: no capability in any
// set (effective, permitted, inheritable, ambient, bounding), and, when it
// was started as root, an unprivileged user and group with no
// supplementary groups. Seccomp and Landlock hold without this; it keeps a
// capability that some allowed call honours from ever meaning anything.
#pragma once

#include <optional>
#include <string>

#include "plugin/guard/unprivileged_ids.h"

namespace quarvex {

struct TDroppedRights {
    bool ok = false;        // false: a capability could not be dropped; do not load
    bool switched = false;  // now runs as the unprivileged user
    // The path to open the library by: its own, or, when the unprivileged
    // user may not read it, /proc/self/fd/N of a copy in memory made from
    // the file opened while the worker still could.
    std::string loadPath;
    // The path Landlock lets the worker read: the library's own, or
    // /proc/self/fd/N of the file opened beforehand (no folder on its way
    // needs to be open to the unprivileged user).
    std::string rulePath;
};

// The user and group taken are `ids` as the program handed them, or looked
// up here (unprivileged_ids.h).
TDroppedRights dropRights(const std::string& library, const std::optional<TUnprivilegedIds>& ids);

}  // namespace quarvex
