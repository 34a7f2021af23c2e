// Where minds live: binding a plug-in library and calling its minds.
#pragma once

#include <optional>
#include <string>

#include "engine/minds.h"
#include "world/messages.h"

namespace quarvex {

inline constexpr const char* kNotAPluginMessage = "La dll su riportata non e' di tipo Quarvex!";

// What a robot keeps of its plug-in.
struct TBinding {
    void* lib = nullptr;      // the host's handle of the library
    TMindFn mindfn = nullptr; // entry to call in this process; null when minds run elsewhere
    bool operator==(const TBinding&) const = default;
};

class TMindHost : public TMindCaller {
public:
    // Loads the library at dllpath (once; later binds return the same pair)
    // and looks up "mind". On failure shows kNotAPluginMessage captioned
    // with dllname and returns nothing.
    virtual std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname,
                                             TMessages& messages) = 0;
};

}  // namespace quarvex
