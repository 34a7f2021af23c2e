#include "guarded_minds.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "handshake.h"

namespace quarvex {

namespace {

int64_t toNanos(double seconds) {
    // Range first: a float beyond int64 cannot be converted.
    if (!(seconds > 0.0)) return 0;
    if (seconds > 1e9) return int64_t{1000000000} * 1000000000;
    return static_cast<int64_t>(std::llround(seconds * 1e9));
}

// The path as the loader would take it: a bare name is a file of the
// current folder, not a library to search for.
std::string loaderPath(const std::string& dllpath) {
    return dllpath.find('/') == std::string::npos ? "./" + dllpath : dllpath;
}

// Two paths naming one file share one worker, as they share one loaded
// library in a single process.
bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa{}, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

TGuardedMinds::TGuardedMinds(TGuardOptions options) : options_(std::move(options)) {
    settings_.executable = options_.workerPath.empty() ? defaultWorkerPath() : options_.workerPath;
    settings_.addressSpace = options_.addressSpace;
    settings_.bindLimitNanos = toNanos(options_.bindTimeLimit);
}

TGuardedMinds::~TGuardedMinds() = default;

std::optional<TBinding> TGuardedMinds::bindMind(const std::string& dllpath, const std::string& dllname,
                                                TMessages& messages) {
    const std::string path = loaderPath(dllpath);
    TMindWorker* worker = nullptr;
    for (const auto& w : workers_) {
        if (sameFile(w->path(), path)) {
            worker = w.get();
            break;
        }
    }
    if (worker != nullptr && worker->running()) {
        worker->setName(dllname);
        return TBinding{worker, nullptr};
    }
    // A new library, or one whose worker faulted or never bound: start afresh.
    std::unique_ptr<TMindWorker> fresh;
    if (worker == nullptr) {
        fresh = std::make_unique<TMindWorker>(path, dllname);
        worker = fresh.get();
    }
    worker->setName(dllname);
    if (worker->start(settings_) != kBindOk) {
        messages.showMessage(kNotAPluginMessage, dllname);
        return std::nullopt;
    }
    if (fresh) workers_.push_back(std::move(fresh));
    return TBinding{worker, nullptr};
}

TMindWorker* TGuardedMinds::workerOf(const void* lib) const {
    for (const auto& w : workers_) {
        if (w.get() == lib) return w.get();
    }
    return nullptr;
}

bool TGuardedMinds::faulted(const void* lib) const {
    const TMindWorker* w = workerOf(lib);
    return w != nullptr && w->faulted();
}

void TGuardedMinds::callMinds(TWorld& world) {
    for (TMindWorker* w : active_) w->tickSlots.clear();
    active_.clear();

    // Group the thinking robots by library, in table order; robots bound in
    // this process are called here while the workers run.
    local_.clear();  // kept from tick to tick: no allocation once warm
    const void* lastLib = nullptr;
    TMindWorker* last = nullptr;
    for (int i = 0; i < kSlots && world.robots[i].occupied(); ++i) {
        TRobot& r = world.robots[i];
        if (r.src) continue;
        if (r.lib != lastLib || last == nullptr) {
            lastLib = r.lib;
            last = workerOf(r.lib);
        }
        if (last == nullptr) {
            if (r.mindfn != nullptr) local_.push_back(i);
            continue;
        }
        // A faulted library's robots write nothing: their blocks stay as they are.
        if (!last->running() || last->tickSlots.size() == kAreaBlocks) continue;
        if (last->tickSlots.empty()) active_.push_back(last);
        last->tickSlots.push_back(i);
    }

    for (TMindWorker* w : active_) w->post(world);
    for (int i : local_) world.robots[i].mindfn(&world.robots[i].brain);

    const int64_t deadline = monotonicNanos() + toNanos(options_.timeLimit);
    for (TMindWorker* w : active_) {
        TMindFault fault;
        if (w->await(deadline, world.cycle, fault)) w->collect(world);
        else faults_.push_back(std::move(fault));
    }
}

std::vector<TMindFault> TGuardedMinds::takeFaults() {
    std::vector<TMindFault> taken;
    taken.swap(faults_);
    return taken;
}

}  // namespace quarvex
