/*
 * Locates the parts of Quarvex by joining names to the folder that /proc/self/exe points into.
 * Nothing is kept between calls, so each lookup reads the link again. brainHeaderPath returns its
 * path without testing that the file exists.
 */
#include "installed/installed_paths.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "installed/installed_config.h"

namespace quarvex {

const char* quarvexVersion() { return QUARVEX_VERSION; }

std::string programFolder() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the string takes its length from n.
    const std::string path(self, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string findBesideOrInstalled(const std::string& name, const std::string& installedFolder) {
    const std::string folder = programFolder();
    const std::string beside = folder + "/" + name;
    std::error_code ec;
    // With ec given, exists throws nothing; a failed test counts as absent and the installed place
    // is returned.
    if (std::filesystem::exists(beside, ec)) return beside;
    // Folds ".." as text, without following links: /a/bin/../share becomes /a/share.
    return std::filesystem::path(folder + "/" + installedFolder + "/" + name).lexically_normal().string();
}

std::string sampleMindPath(const std::string& name) { return findBesideOrInstalled(name + ".so", QUARVEX_BIN_TO_DATA); }

std::string brainHeaderPath() {
    return std::filesystem::path(programFolder() + "/" + QUARVEX_BIN_TO_INCLUDE + "/quarvex_brain.h")
        .lexically_normal()
        .string();
}

std::string sampleBattleFolder() {
    const std::string folder = programFolder();
    std::error_code ec;
    if (std::filesystem::exists(folder + "/battle.json", ec)) return folder;
    return std::filesystem::path(folder + "/" + QUARVEX_BIN_TO_DATA + "/battle").lexically_normal().string();
}

}  // namespace quarvex
