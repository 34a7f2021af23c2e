#include "runner/output_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "runner/clipped.h"

namespace quarvex {

namespace {

namespace fs = std::filesystem;

using TFileId = std::pair<dev_t, ino_t>;

std::optional<TFileId> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return TFileId{st.st_dev, st.st_ino};
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void checkOne(const std::string& option, const std::string& path, const std::vector<std::pair<std::string, std::optional<TFileId>>>& inputs) {
    const std::string where = option + " " + clipped(path, 300);
    if (isFolder(path)) throw TScenarioError(where + ": a folder, not a file to write");
    const std::optional<TFileId> id = fileId(path);
    // A file that does not exist yet is none of the inputs, which all do.
    if (!id) return;
    for (const auto& [what, input] : inputs) {
        if (input && *input == *id) throw TScenarioError(where + ": the same file as " + what + "; it would be overwritten");
    }
}

// By identity when both exist, otherwise by the path they resolve to.
bool samePath(const std::string& a, const std::string& b) {
    const std::optional<TFileId> idA = fileId(a), idB = fileId(b);
    if (idA && idB) return *idA == *idB;
    std::error_code errorA, errorB;
    const fs::path pathA = fs::weakly_canonical(a, errorA), pathB = fs::weakly_canonical(b, errorB);
    return !errorA && !errorB && pathA == pathB;
}

}  // namespace

void checkOutputPaths(const TOptions& options, const TScenario& scenario) {
    std::vector<std::pair<std::string, std::optional<TFileId>>> inputs;
    inputs.emplace_back("the scenario", fileId(scenario.file));
    for (std::size_t i = 0; i < scenario.roster.size(); ++i) {
        inputs.emplace_back("the plug-in of " + entryLabel(scenario, i), fileId(scenario.roster[i].dllpath));
    }
    const bool trace = !options.trace.empty() && options.trace != "-";
    if (trace) checkOne("--trace", options.trace, inputs);
    if (!options.results.empty()) {
        checkOne("--results", options.results, inputs);
        // The results replace the file by a rename: a device or a pipe
        // would be replaced, not written to.
        struct stat st {};
        if (::stat(options.results.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            throw TScenarioError("--results " + clipped(options.results, 300) +
                                 ": not a regular file; the results file is replaced whole when written");
        }
        if (trace && samePath(options.trace, options.results)) {
            throw TScenarioError("--results " + clipped(options.results, 300) + ": the same file as --trace");
        }
    }
    // A single run's replay file; a tournament's --record is a folder.
    if (!options.record.empty() && options.runs <= 1) {
        checkOne("--record", options.record, inputs);
        if ((trace && samePath(options.record, options.trace)) ||
            (!options.results.empty() && samePath(options.record, options.results))) {
            throw TScenarioError("--record " + clipped(options.record, 300) + ": the same file as --trace or --results");
        }
    }
}

}  // namespace quarvex
