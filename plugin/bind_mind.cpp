#include "plugin/bind_mind.h"

#include <dlfcn.h>

namespace quarvex {

std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname, TMessages& messages) {
    // RTLD_LOCAL keeps one plug-in's symbols from resolving another's; a
    // library already loaded yields its existing handle and is not
    // initialised again.
    void* lib = dlopen(loaderPath(dllpath).c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = lib ? dlsym(lib, "mind") : nullptr;
    if (entry == nullptr) {
        messages.showMessage(kNotAPluginMessage, dllname);
        return std::nullopt;
    }
    return TBinding{lib, reinterpret_cast<TMindFn>(entry)};
}

}  // namespace quarvex
