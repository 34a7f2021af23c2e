/*
 * Builds the user's data path from environment values as text, without creating the folder or
 * testing that it exists.
 */
#include "installed/user_data_folder.h"

#include <cstdlib>
#include <filesystem>

namespace quarvex {

namespace fs = std::filesystem;

std::string userDataFolder(const char* xdgDataHome, const char* home) {
    fs::path data;
    // An empty path is not absolute, so an empty variable falls through to home as well.
    if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute()) {
        data = xdgDataHome;
    } else if (home != nullptr && fs::path(home).is_absolute()) {
        data = fs::path(home) / ".local/share";
    } else {
        return {};
    }
    return (data / "quarvex").string();
}

std::string userDataFolder() { return userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

}  // namespace quarvex
