// Plug-ins loaded into this process with the dynamic loader.
#pragma once

#include "engine/minds.h"
#include "plugin/mind_host.h"

namespace quarvex {

// dlopen(path, RTLD_NOW | RTLD_LOCAL) and dlsym(handle, "mind"). The library
// is never closed.
std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname, TMessages& messages);

// Minds bound and called in this process: a faulting mind takes the process
// with it.
class TInProcessMinds : public TMindHost {
public:
    std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname,
                                     TMessages& messages) override {
        return quarvex::bindMind(dllpath, dllname, messages);
    }
    void callMinds(TWorld& world) override {
        direct_.collectDrawings(drawings_);
        direct_.callMinds(world);
    }

private:
    TDirectMinds direct_;
};

}  // namespace quarvex
