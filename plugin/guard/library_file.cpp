/*
 * Prefixes slashless library names with "./" and compares paths by text, then by device and inode.
 */
#include "plugin/guard/library_file.h"

#include <sys/stat.h>

namespace quarvex {

std::string loaderPath(const std::string& dllpath) {
    return dllpath.find('/') == std::string::npos ? "./" + dllpath : dllpath;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    // Symlinks and hard links match; a path stat cannot reach equals only its own spelling.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace quarvex
