// Everything that goes wrong with a replay file is one exception whose text
// says what, in words a user can act on.
#pragma once

#include <stdexcept>
#include <string>

namespace quarvex::replay {

class TReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the file's own bytes got wrong: a damaged file, whatever damaged it.
[[noreturn]] inline void corrupt(const std::string& what) { throw TReplayError("the file is damaged: " + what); }

}  // namespace quarvex::replay
