// Where Quarvex keeps a user's own files (minds, replays): the XDG base
// directory rule, in one place for every program.
#pragma once

#include <string>

namespace quarvex {

// $XDG_DATA_HOME/quarvex; ~/.local/share stands in for XDG_DATA_HOME when
// it is unset, empty or not absolute (the base directory rules ignore a
// relative one). Empty when neither tells an absolute folder.
std::string userDataFolder(const char* xdgDataHome, const char* home);

// The same, from this process's environment.
std::string userDataFolder();

}  // namespace quarvex
