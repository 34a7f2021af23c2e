// Leagues against tournaments: battles per second of quarvex-run with 1 and
// 8 jobs on battles of the same format, and the peak memory of a league's
// parent over 1,000 to 100,000 battles (its results stream to the database).
//
// Each measurement runs quarvex-run as a child process; its wall time and
// peak resident size (with its battles' processes, which are copies of it)
// are what is reported.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvex::bench {
namespace {

namespace fs = std::filesystem;

struct TChild {
    double seconds = 0.0;
    long maxRssKb = 0;
    int status = 0;
};

TChild runQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    TChild child;
    struct rusage usage {};
    while (wait4(pid, &child.status, 0, &usage) < 0) {}
    child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.maxRssKb = usage.ru_maxrss;
    return child;
}

// A folder with copies of grellox, a scenario and league files.
class TBenchFolder {
public:
    TBenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "quarvex-league-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        for (int i = 0; i < 10; ++i) fs::copy_file(GRELLOX_PATH, path_ / ("m" + std::to_string(i) + ".so"));
        // The format both run: two kinds of 10 robots, 500 ticks at most.
        write("scenario.json",
              R"({"width": 400, "height": 300, "ticks": 500, "roster": [
                   {"plugin": "m0.so", "number": 10, "colour": "Rosso", "energy": 300},
                   {"plugin": "m1.so", "number": 10, "colour": "Blu", "energy": 300}]})");
    }
    ~TBenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name) << text;
        return (path_ / name).string();
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

TBenchFolder& folder() {
    static TBenchFolder f;
    return f;
}

constexpr int kBattles = 240;

void throughput(benchmark::State& state, bool league) {
    const std::string jobs = std::to_string(state.range(0));
    // Two minds, rounds so that the league has kBattles battles of the
    // tournament's format (each round is one battle from each side).
    const std::string leagueFile =
        folder().write("speed.json", R"({"minds": ["m0.so", "m1.so"], "kinds_per_battle": 2, "robots_per_kind": 10,
                          "energy": 300, "width": 400, "height": 300, "ticks": 500, "rounds": )" +
                                         std::to_string(kBattles / 2) + "}");
    double seconds = 0.0;
    for (auto _ : state) {
        fs::remove(folder() / "speed.db");
        const TChild child =
            league ? runQuiet({QUARVEX_RUN, "league", leagueFile, "--jobs", jobs, "--db", folder() / "speed.db"})
                   // Each seed from both sides too: kBattles runs.
                   : runQuiet({QUARVEX_RUN, folder() / "scenario.json", "--runs", std::to_string(kBattles / 2),
                               "--seed", "1", "--jobs", jobs});
        if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) state.SkipWithError("quarvex-run failed");
        state.SetIterationTime(child.seconds);
        seconds += child.seconds;
    }
    state.counters["battles_per_s"] =
        benchmark::Counter(static_cast<double>(kBattles) * static_cast<double>(state.iterations()) / seconds);
}

void BM_Tournament(benchmark::State& state) { throughput(state, false); }
void BM_League(benchmark::State& state) { throughput(state, true); }
BENCHMARK(BM_Tournament)->Arg(1)->Arg(8)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_League)->Arg(1)->Arg(8)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// Battles of one robot and one tick: the parent's work per battle is all
// there is. Run as shard 1 of 2 of a league twice the size, so that only the
// battles are measured, not the ratings at the end.
void BM_LeagueParentMemory(benchmark::State& state) {
    const int64_t battles = state.range(0);
    const int64_t rounds = (2 * battles + 89) / 90;  // 10 minds: 45 line-ups of 2 rotations
    const std::string file = folder().write(
        "memory.json", R"({"minds": ["m0.so", "m1.so", "m2.so", "m3.so", "m4.so", "m5.so", "m6.so", "m7.so",
                           "m8.so", "m9.so"], "kinds_per_battle": 2, "robots_per_kind": 1, "ticks": 1, "rounds": )" +
                           std::to_string(rounds) + "}");
    long rss = 0;
    for (auto _ : state) {
        fs::remove(folder() / "memory.db");
        const TChild child =
            runQuiet({QUARVEX_RUN, "league", file, "--jobs", "8", "--shard", "1/2", "--db", folder() / "memory.db"});
        if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) state.SkipWithError("quarvex-run failed");
        state.SetIterationTime(child.seconds);
        rss = child.maxRssKb;
    }
    state.counters["battles"] = static_cast<double>(rounds * 90 / 2);
    state.counters["peak_rss_kB"] = static_cast<double>(rss);
}
BENCHMARK(BM_LeagueParentMemory)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quarvex::bench

BENCHMARK_MAIN();
