// What tells a rebuilt library from the one a worker loaded: the file's
// identity and its last change, as stat gives them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace quarvex {

struct TFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = -1;
    int64_t changedNanos = 0;  // st_mtim
    bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file `path` names (links followed); a default stamp when
// it cannot be read.
TFileStamp fileStamp(const std::string& path);

}  // namespace quarvex
