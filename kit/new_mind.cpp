/*
 * Creates a starter project in three stages: refuse, prepare, write. The name, the target folder
 * and the sample libraries are checked before anything touches the disk, and all templates are
 * filled in memory, so a refusal at those stages leaves nothing behind. Only then is the folder
 * made and each file written in turn. The closing message takes its runner command from a search
 * of PATH, so that it can be pasted into a shell as it stands.
 */
#include "kit/new_mind.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <vector>

#include "installed/installed_paths.h"
#include "kit/templates.h"

namespace quarvex {

namespace {

namespace fs = std::filesystem;

// The search resumes after the inserted value, so a value that contains the placeholder is not
// expanded again and cannot loop forever. With "lib@NAME@.so" and "ant", the match at 3 is
// replaced and the search goes on from 6. The placeholder must not be empty, since an empty one
// matches at every position.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Buffered text may reach the disk only here, so the stream is tested after close(): a full
    // disk then counts as a failure. A failed open also leaves the stream false.
    file.close();
    return static_cast<bool>(file);
}

// How the user runs this very runner: "quarvex-run" when that name on PATH
// is this program, else its full path (a build folder, a prefix not on
// PATH), so that the commands suggested work as printed.
std::string runnerCommand() {
    const std::string folder = programFolder();
    if (folder.empty()) return "quarvex-run";
    const fs::path self = fs::path(folder) / "quarvex-run";
    // Passed to equivalent() so that it does not throw: when the comparison fails it returns
    // false, and the full path is printed.
    std::error_code ec;
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "";
    // Using <= lets the last entry through: for "/a:/b" (size 5) the entries start at 0 and 3,
    // then start becomes 6 and the loop ends. An unset PATH gives one empty entry, which is
    // skipped.
    for (std::size_t start = 0; start <= entries.size();) {
        std::size_t end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        const std::string entry = entries.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;  // the working folder: not where a user's shell looks first
        const fs::path candidate = fs::path(entry) / "quarvex-run";
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        // The first runnable one is what the shell runs.
        return fs::equivalent(candidate, self, ec) ? "quarvex-run" : self.string();
    }
    return self.string();
}

}  // namespace

int newMind(const std::string& name, const std::string& lang, const std::string& parent, std::FILE* out,
            std::FILE* err) {
    // The name becomes a file name, a build target (a CMake target or a
    // Cargo package) and a kind name.
    if (!std::regex_match(name, std::regex("[A-Za-z_][A-Za-z0-9_]{0,63}"))) {
        std::fprintf(err,
                     "quarvex-run: --new-mind %s: a mind's name is a letter or _ followed by letters, "
                     "digits or _ (64 at most)\n",
                     name.c_str());
        return 1;
    }
    std::vector<std::string> samples = {"grellox"};
    samples.insert(samples.end(), std::begin(kSampleMinds), std::end(kSampleMinds));
    if (std::find(samples.begin(), samples.end(), name) != samples.end()) {
        std::fprintf(err, "quarvex-run: --new-mind %s: that is a sample mind it fights; pick another name\n",
                     name.c_str());
        return 1;
    }
    const bool cxx = lang == "c++";
    const bool rust = lang == "rust";
    const std::string source = rust ? "src/lib.rs" : name + (cxx ? ".cpp" : ".c");
    // Cargo names a cdylib lib<package>.so.
    const std::string library = rust ? "target/release/lib" + name + ".so" : "build/" + name + ".so";
    const fs::path folder = parent == "." ? fs::path(name) : fs::path(parent) / name;
    std::error_code ec;
    // A missing path is not an error for exists(), so a set ec means that the folder's state could
    // not be determined. That is refused too, rather than risking writing over something.
    if (fs::exists(folder, ec) || ec) {
        std::fprintf(err, "quarvex-run: --new-mind %s: %s is already there; nothing written\n", name.c_str(),
                     folder.c_str());
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> samplePaths;
    for (const std::string& sample : samples) {
        const std::string path = sampleMindPath(sample);
        // An error here also yields false, so a library that cannot be examined is reported as
        // missing.
        if (!fs::exists(path, ec)) {
            std::fprintf(err, "quarvex-run: --new-mind: the sample mind %s is missing (looked for %s)\n",
                         sample.c_str(), path.c_str());
            return 1;
        }
        samplePaths.emplace_back(sample, path);
    }

    // Each replacement also runs over the values inserted before it. The name, source and library
    // cannot bring in a placeholder, because the accepted names contain no @. A placeholder that a
    // template lacks is simply not found, so one function serves all of them.
    auto fill = [&](const unsigned char* text) {
        std::string s = replaced(reinterpret_cast<const char*>(text), "@NAME@", name);
        s = replaced(s, "@SOURCE@", source);
        s = replaced(s, "@LANGUAGE@", cxx ? "CXX" : "C");
        s = replaced(s, "@MIND_LIBRARY@", library);
        // dump() returns the path with its surrounding quotes and escapes, so the template must
        // hold the bare placeholder, without quotes of its own.
        s = replaced(s, "@HEADER@", nlohmann::json(brainHeaderPath()).dump());
        for (const auto& [sample, path] : samplePaths) {
            // The sample's name in capitals is its placeholder: "grellox" fills @GRELLOX@.
            std::string placeholder = "@" + sample + "@";
            std::transform(placeholder.begin(), placeholder.end(), placeholder.begin(), ::toupper);
            s = replaced(s, placeholder, nlohmann::json(path).dump());
        }
        return s;
    };
    std::vector<std::pair<std::string, std::string>> files;
    if (rust) {
        files = {{"Cargo.toml", fill(kTemplate_Cargo_toml)},
                 {"build.rs", fill(kTemplate_build_rs)},
                 {source, fill(kTemplate_lib_rs)}};
    } else {
        files = {{source, fill(cxx ? kTemplate_mind_cpp : kTemplate_mind_c)},
                 {"CMakeLists.txt", fill(kTemplate_CMakeLists_txt)}};
    }
    files.emplace_back("battle.json", fill(kTemplate_battle_json));
    // Must come before the writes, since opening an ofstream does not create folders. For Rust
    // this makes the project folder and src in one call.
    if (!fs::create_directories(folder / (rust ? "src" : ""), ec)) {
        std::fprintf(err, "quarvex-run: --new-mind: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& [file, text] : files) {
        if (!writeFile(folder / file, text)) {
            std::fprintf(err, "quarvex-run: --new-mind: cannot write %s\n", (folder / file).c_str());
            return 1;
        }
    }
    std::string written;
    for (const auto& [file, text] : files) written += (written.empty() ? "" : ", ") + file;
    const std::string runner = runnerCommand();
    std::fprintf(out,
                 "Wrote %s/: %s (%s against grellox and the sample minds).\n"
                 "Build it and let it fight:\n"
                 "    cd %s && %s && %s battle.json\n"
                 "Then learn which is better, each mind starting in each row equally often:\n"
                 "    %s battle.json --runs 50\n",
                 folder.c_str(), written.c_str(), name.c_str(), folder.c_str(),
                 rust ? "cargo build --release" : "cmake -B build && cmake --build build", runner.c_str(),
                 runner.c_str());
    // Output to a file or pipe may be buffered, so a failed write can show up only at the flush.
    // The status is then 1 although the project is complete on disk.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "quarvex-run: --new-mind: %s was written, but writing so failed\n", folder.c_str());
        return 1;
    }
    return 0;
}

}  // namespace quarvex
