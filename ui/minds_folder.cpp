/*
 * Works out the path of the user's minds folder and fills that folder once, with four sample
 * files. The presence of the folder is the only record that this was done. Filesystem errors come
 * back as text in the result, and a failed copy or rename clears the temporary folder again.
 */
#include "ui/minds_folder.h"

#include <filesystem>
#include <system_error>

#include "installed/user_data_folder.h"

namespace quarvex {

namespace fs = std::filesystem;

std::string userMindsFolder(const char* xdgDataHome, const char* home) {
    const std::string data = userDataFolder(xdgDataHome, home);
    return data.empty() ? data : data + "/minds";
}

TMindsFolder prepareMindsFolder(const std::string& folder, const std::string& sampleMind,
                                const std::string& sampleBattleFolder) {
    TMindsFolder result;
    if (folder.empty()) {
        result.problem = "neither XDG_DATA_HOME nor HOME names a folder";
        return result;
    }
    std::error_code ec;
    // Anything of that name counts, even a plain file; the result then has created false and no
    // problem.
    if (fs::exists(folder, ec)) return result;
    // Made under a temporary name and renamed when complete, so that a start
    // that fails half-way tries again next time instead of leaving a folder
    // without its minds.
    const fs::path target(folder);
    const fs::path partial = target.parent_path() / (target.filename().string() + ".partial");
    // copy_file refuses to overwrite, so leftovers of an interrupted start would make every later
    // try fail. An error here is overwritten by the next call's.
    fs::remove_all(partial, ec);
    fs::create_directories(partial, ec);
    if (ec) {
        result.problem = "cannot create " + partial.string() + ": " + ec.message();
        return result;
    }
    const fs::path copies[] = {
        sampleMind,
        fs::path(sampleBattleFolder) / "grellox_rosso.so",
        fs::path(sampleBattleFolder) / "grellox_blu.so",
        fs::path(sampleBattleFolder) / "grellox_verde.so",
    };
    // Each copy keeps its file name, so the four names must differ.
    for (const fs::path& from : copies) {
        fs::copy_file(from, partial / from.filename(), ec);
        if (ec) {
            result.problem = "cannot copy " + from.string() + ": " + ec.message();
            fs::remove_all(partial, ec);
            return result;
        }
    }
    fs::rename(partial, target, ec);
    if (ec) {
        result.problem = "cannot create " + folder + ": " + ec.message();
        fs::remove_all(partial, ec);
        return result;
    }
    result.created = true;
    return result;
}

}  // namespace quarvex
