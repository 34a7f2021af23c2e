#include "kit/new_mind.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "installed/installed_paths.h"
#include "kit/templates.h"

namespace quarvex {

namespace {

namespace fs = std::filesystem;

std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

}  // namespace

int newMind(const std::string& name, const std::string& lang, const std::string& parent, std::FILE* out,
            std::FILE* err) {
    // The name becomes a file name, a CMake target and a kind name.
    if (!std::regex_match(name, std::regex("[A-Za-z_][A-Za-z0-9_]{0,63}"))) {
        std::fprintf(err, "quarvex-run: --new-mind %s: a mind's name is a letter or _ followed by letters, "
                          "digits or _ (64 at most)\n", name.c_str());
        return 1;
    }
    if (name == "grellox") {
        std::fprintf(err, "quarvex-run: --new-mind grellox: that is the sample mind it fights; pick another name\n");
        return 1;
    }
    const bool cxx = lang == "c++";
    const std::string source = name + (cxx ? ".cpp" : ".c");
    const fs::path folder = parent == "." ? fs::path(name) : fs::path(parent) / name;
    std::error_code ec;
    if (fs::exists(folder, ec) || ec) {
        std::fprintf(err, "quarvex-run: --new-mind %s: %s is already there; nothing written\n", name.c_str(),
                     folder.c_str());
        return 1;
    }
    const std::string grellox = sampleMindPath();
    if (!fs::exists(grellox, ec)) {
        std::fprintf(err, "quarvex-run: --new-mind: the sample mind is missing (looked for %s)\n",
                     grellox.c_str());
        return 1;
    }

    auto fill = [&](const unsigned char* text) {
        std::string s = replaced(reinterpret_cast<const char*>(text), "@NAME@", name);
        s = replaced(s, "@SOURCE@", source);
        s = replaced(s, "@LANGUAGE@", cxx ? "CXX" : "C");
        return replaced(s, "@GRELLOX@", nlohmann::json(grellox).dump());
    };
    const std::pair<std::string, std::string> files[] = {
        {source, fill(cxx ? kTemplate_mind_cpp : kTemplate_mind_c)},
        {"CMakeLists.txt", fill(kTemplate_CMakeLists_txt)},
        {"battle.json", fill(kTemplate_battle_json)},
    };
    if (!fs::create_directories(folder, ec)) {
        std::fprintf(err, "quarvex-run: --new-mind: cannot create %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return 1;
    }
    for (const auto& [file, text] : files) {
        if (!writeFile(folder / file, text)) {
            std::fprintf(err, "quarvex-run: --new-mind: cannot write %s\n", (folder / file).c_str());
            return 1;
        }
    }
    std::fprintf(out,
                 "Wrote %s/: %s, CMakeLists.txt and battle.json (%s against grellox).\n"
                 "Build it and let it fight:\n"
                 "    cd %s && cmake -B build && cmake --build build && quarvex-run battle.json\n"
                 "Then learn which is better, each mind starting in each row equally often:\n"
                 "    quarvex-run battle.json --runs 50\n",
                 folder.c_str(), source.c_str(), name.c_str(), folder.c_str());
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "quarvex-run: --new-mind: %s was written, but writing so failed\n", folder.c_str());
        return 1;
    }
    return 0;
}

}  // namespace quarvex
