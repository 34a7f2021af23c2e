// Where minds live: binding a plug-in library and calling its minds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/minds.h"
#include "plugin/mind_fault.h"
#include "world/messages.h"

namespace quarvex {

// The thinking time a guarded library may use over one battle unless told
// otherwise, in seconds, in the program and the runner alike: far beyond any
// honest mind (whose ticks take microseconds), and far short of the hours a
// mind just under the per-tick limit would stretch a battle to.
inline constexpr double kDefaultMindBudget = 60.0;

inline constexpr const char* kNotAPluginMessage = "La dll su riportata non e' di tipo Quarvex!";

// The path as the loader takes it, in this process or in a worker: a bare
// name is a file of the current folder, never a library for dlopen to
// search the system's folders for.
inline std::string loaderPath(const std::string& dllpath) {
    return dllpath.find('/') == std::string::npos ? "./" + dllpath : dllpath;
}

// What a robot keeps of its plug-in.
struct TBinding {
    void* lib = nullptr;       // the host's handle of the library
    TMindFn mindfn = nullptr;  // entry to call in this process; null when minds run elsewhere
    bool operator==(const TBinding&) const = default;
};

// What a library wrote to its standard output and error during one run.
struct TMindOutput {
    std::string plugin;    // the library's file name as listed
    std::string text;      // the first bytes, up to the capture's limit
    uint64_t dropped = 0;  // bytes written past the limit
};

class TMindHost : public TMindCaller {
public:
    // Loads the library at dllpath (once; later binds return the same pair)
    // and looks up "mind". On failure shows a message captioned with
    // dllname (kNotAPluginMessage for a file that is no plug-in) and returns
    // nothing.
    virtual std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname,
                                             TMessages& messages) = 0;

    // Binds a library whose robots are all energy sources: their minds are
    // never called, so a host may spare making them callable, as long as
    // the library binds or is refused, and shows or faults, as bindMind
    // would.
    virtual std::optional<TBinding> bindSources(const std::string& dllpath, const std::string& dllname,
                                                TMessages& messages) {
        return bindMind(dllpath, dllname, messages);
    }
    // The libraries that stopped working since the last call, oldest first.
    // A host whose minds share its fate never has any.
    virtual std::vector<TMindFault> takeFaults() { return {}; }

    // The libraries the host could not run since the last call (a host
    // whose minds share its fate never has any). A battle with one must not
    // start: its robots would stand for a library that never ran.
    virtual std::vector<THostFailure> takeHostFailures() { return {}; }

    // What each library printed since the last call, for hosts that keep it
    // apart from the program's own output.
    virtual std::vector<TMindOutput> takeOutput() { return {}; }

    // Nobody waits for the minds until they are called again: a host whose
    // minds run elsewhere stops them there. Nothing for minds in this process.
    virtual void rest() {}
};

}  // namespace quarvex
