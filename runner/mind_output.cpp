#include "runner/mind_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "world/shown_name.h"

namespace quarvex {

bool saveMindOutput(const std::string& dir, int run, const std::vector<TMindOutput>& outputs) {
    if (dir.empty() || outputs.empty()) return true;
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "quarvex-run: %s: cannot make the folder for mind output: %s\n", dir.c_str(),
                     std::strerror(errno));
        return false;
    }
    bool ok = true;
    std::set<std::string> started;  // a library restarted in the run has two entries
    for (const TMindOutput& out : outputs) {
        const std::string path = dir + "/" + shownName(out.plugin) + ".run" + std::to_string(run) + ".txt";
        std::FILE* f = std::fopen(path.c_str(), started.insert(path).second ? "wb" : "ab");
        bool written = f != nullptr && std::fwrite(out.text.data(), 1, out.text.size(), f) == out.text.size();
        if (written && out.dropped != 0)
            written = std::fprintf(f, "\n[quarvex-run: %llu more bytes dropped]\n",
                                   static_cast<unsigned long long>(out.dropped)) > 0;
        if (f != nullptr && std::fclose(f) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "quarvex-run: %s: cannot write the mind output\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace quarvex
