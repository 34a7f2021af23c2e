#include "runner/output_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "runner/clipped.h"
#include "runner/mind_output.h"
#include "world/shown_name.h"

namespace quarvex {

namespace {

namespace fs = std::filesystem;

using TFileId = std::pair<dev_t, ino_t>;

std::optional<TFileId> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return TFileId{st.st_dev, st.st_ino};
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

void checkOutputsAgainstInputs(const std::vector<TOutputPath>& outputs, const std::vector<TInputPath>& inputs) {
    std::vector<std::optional<TFileId>> inputIds;
    for (const TInputPath& input : inputs) inputIds.push_back(fileId(input.path));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const TOutputPath& out = outputs[i];
        const std::string where = out.option + " " + clipped(out.path, 300);
        struct stat st {};
        const bool exists = ::stat(out.path.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) throw TScenarioError(where + ": a folder, not a file to write");
        if (exists) {
            const TFileId id{st.st_dev, st.st_ino};
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                if (inputIds[k] && *inputIds[k] == id)
                    throw TScenarioError(where + ": the same file as " + inputs[k].what + "; it would be overwritten");
            }
            if (out.plainFileOnly && !S_ISREG(st.st_mode)) {
                throw TScenarioError(where + ": not a regular file; " + out.option +
                                     " is replaced whole or opened as a database, never a device or a pipe");
            }
        }
        for (std::size_t k = 0; k < i; ++k) {
            if (samePath(outputs[k].path, out.path))
                throw TScenarioError(where + ": the same file as " + outputs[k].option);
        }
    }
}

// A folder an option writes files into, each named as `writes` tells:
// refused when such a name is another output, or when a file of the folder
// under such a name is an input.
void checkOutputFolder(const std::string& option, const std::string& dir,
                       const std::function<bool(const std::string&)>& writes, const std::vector<TOutputPath>& outputs,
                       const std::vector<TInputPath>& inputs) {
    const std::string where = option + " " + clipped(dir, 300) + ": it would write over ";
    const auto shown = [](const fs::path& name) { return " (" + clipped(shownName(name.string()), 300) + ")"; };
    // Outputs by name: they need not exist yet.
    for (const TOutputPath& out : outputs) {
        const fs::path path(out.path);
        const std::string parent = path.parent_path().empty() ? "." : path.parent_path().string();
        if (writes(path.filename().string()) && samePath(parent, dir))
            throw TScenarioError(where + out.option + shown(path.filename()));
    }
    // Inputs by identity: any file of the folder under such a name may be
    // another name of one.
    std::error_code error;
    if (!fs::is_directory(dir, error)) return;
    std::vector<std::optional<TFileId>> inputIds;
    for (const TInputPath& input : inputs) inputIds.push_back(fileId(input.path));
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = it->path().filename();
        if (!writes(name.string())) continue;
        const std::optional<TFileId> id = fileId(it->path().string());
        for (std::size_t k = 0; id && k < inputs.size(); ++k) {
            if (inputIds[k] == id) throw TScenarioError(where + inputs[k].what + shown(name));
        }
    }
}

// A tournament's replay: "<seed>.qreplay", or "<seed>-<rotation>.qreplay"
// when the roster is rotated.
bool isTournamentReplayName(const std::string& name) {
    const std::string suffix = ".qreplay";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const std::size_t dash = stem.find('-');
    const auto digits = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dash == std::string::npos ? digits(stem) : digits(stem.substr(0, dash)) && digits(stem.substr(dash + 1));
}

void checkOutputPaths(const TOptions& options, const TScenario& scenario) {
    std::vector<TInputPath> inputs;
    inputs.push_back({"the scenario", scenario.file});
    for (std::size_t i = 0; i < scenario.roster.size(); ++i)
        inputs.push_back({"the plug-in of " + entryLabel(scenario, i), scenario.roster[i].dllpath});
    std::vector<TOutputPath> outputs;
    // A trace may go to a terminal or a pipe: it is written as it goes.
    if (!options.trace.empty() && options.trace != "-") outputs.push_back({"--trace", options.trace, false});
    if (!options.results.empty()) outputs.push_back({"--results", options.results, true});
    // A single run's replay file; a tournament's --record is a folder.
    if (!options.record.empty() && options.runs <= 1) outputs.push_back({"--record", options.record, false});
    checkOutputsAgainstInputs(outputs, inputs);
    if (!options.mindOutput.empty() && options.mindOutput != "-") {
        std::vector<std::string> plugins;
        for (const TScenarioEntry& entry : scenario.roster) plugins.push_back(entry.dllname);
        checkOutputFolder(
            "--mind-output", options.mindOutput,
            [&](const std::string& name) { return isMindOutputFileName(name, plugins); }, outputs, inputs);
    }
    if (!options.record.empty() && options.runs > 1)
        checkOutputFolder("--record", options.record, isTournamentReplayName, outputs, inputs);
}

}  // namespace quarvex
