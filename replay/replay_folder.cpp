#include "replay/replay_folder.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "installed/user_data_folder.h"

namespace quarvex::replay {

namespace fs = std::filesystem;

std::string defaultReplayFolder() {
    const std::string data = userDataFolder();
    return data.empty() ? data : data + "/replays";
}

std::string newReplayPath(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    // Names sort by time; a second battle in the same second gets a suffix.
    std::string path = folder + "/" + stamp + kReplayExtension;
    for (int n = 2; fs::exists(path, error); ++n)
        path = folder + "/" + stamp + "_" + std::to_string(n) + kReplayExtension;
    return path;
}

std::vector<std::string> listReplays(const std::string& folder) {
    struct TEntry {
        fs::file_time_type time;
        std::string path;
    };
    std::vector<TEntry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || it->path().extension() != kReplayExtension) continue;
        entries.push_back({it->last_write_time(error), it->path().string()});
    }
    // Newest first: by time written, then by name (names are start times).
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return a.time != b.time ? a.time > b.time : a.path > b.path; });
    std::vector<std::string> paths;
    for (const TEntry& e : entries) paths.push_back(e.path);
    return paths;
}

void keepNewestReplays(const std::string& folder, int keep, uint64_t totalBytes, uint64_t newestGrowsTo) {
    std::vector<std::string> paths = listReplays(folder);
    // By name, which is the start time: a replay still being written is
    // never the oldest.
    std::sort(paths.begin(), paths.end(), std::greater<>());
    std::error_code error;
    // A replay with what SQLite keeps beside it while it is written.
    const auto bytesOf = [&](const std::string& path) {
        uint64_t bytes = 0;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const uintmax_t size = fs::file_size(path + suffix, error);
            if (!error) bytes += uint64_t(size);
        }
        return bytes;
    };
    // Kept newest first while they fit; the first that does not goes, and
    // every older one with it, so that the oldest always go first.
    uint64_t total = 0;
    bool full = false;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!full && i < size_t(std::max(keep, 0))) {
            const uint64_t bytes = i == 0 ? std::max(bytesOf(paths[i]), newestGrowsTo) : bytesOf(paths[i]);
            full = i > 0 && bytes > totalBytes - std::min(total, totalBytes);
            if (!full) {
                total += bytes;
                continue;
            }
        }
        fs::remove(paths[i], error);
        fs::remove(paths[i] + "-wal", error);
        fs::remove(paths[i] + "-shm", error);
    }
}

}  // namespace quarvex::replay
