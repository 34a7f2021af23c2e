/*
 * Stats the file behind a path and packs device, inode, size and modification time into one
 * comparable stamp.
 */
#include "plugin/guard/file_stamp.h"

#include <sys/stat.h>

namespace quarvex {

TFileStamp fileStamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return TFileStamp{st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace quarvex
