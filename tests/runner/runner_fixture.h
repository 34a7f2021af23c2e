// A folder of plug-in copies and scenarios per test, and quarvex-run to run
// on them.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "subprocess.h"
#include "temp_dir.h"

namespace quarvex::testing {

using nlohmann::json;

class RunnerTest : public ::testing::Test {
protected:
    TTempDir dir;

    // grellox under another file name, so that each entry has its own file.
    std::string grellox(const std::string& name) { return dir.copy(GRELLOX_PATH, name); }
    std::string scenario(const json& content, const std::string& name = "scenario.json") {
        return dir.write(name, content.dump(2));
    }
    TRunResult run(const std::vector<std::string>& args, const std::string& cwd = "", TStdout out = TStdout::file) {
        return runProgram(QUARVEX_RUN, args, cwd, out);
    }
    // One parsed JSON value per line.
    static std::vector<json> readLines(const std::string& path) {
        std::vector<json> lines;
        const std::string text = readFile(path);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "the last line has no newline";
                break;
            }
            lines.push_back(json::parse(text.substr(start, end - start)));
            start = end + 1;
        }
        return lines;
    }
};

}  // namespace quarvex::testing
