/*
 * Calls a library's mind a single time under the guard and gathers what came of it. The guard's
 * worker binds the library, a fixed sample robot is set up in a world of its own, and the robot's
 * block is copied before and after the call so that the two can be compared. An early return
 * leaves `bound` false with the reason in `bindError`; past the bind, output and faults are
 * fetched from the guard once the call is over.
 */
#include "kit/trial_call.h"

#include <chrono>
#include <cstring>
#include <filesystem>

#include "plugin/guard/guarded_minds.h"
#include "plugin/guard/worker_process.h"
#include "world/shown_name.h"
#include "world/world.h"

namespace quarvex {

namespace {

class TKeptMessages : public TMessages {
public:
    void showMessage(const std::string& text, const std::string& caption) override {
        if (!kept.empty()) kept += "; ";
        kept += shownName(caption) + ": " + text;
    }
    std::string kept;
};

// A red robot with full energy, alone in the arena, heading right.
void sampleRobot(TRobot& robot, const std::string& name, const TBinding& binding) {
    robot.reset();
    robot.name = name;
    robot.lib = binding.lib;
    robot.mindfn = binding.mindfn;
    robot.colour = 0x0000FF;
    robot.energy = 1000.0f;
    robot.x = 100.0f;
    robot.y = 100.0f;
    robot.cosdir = 1.0f;
    robot.sindir = 0.0f;
    QuarvexBrain& b = robot.brain;
    b.nrg = robot.energy;
    b.col = static_cast<float>(robot.colour);
    b.hitby = -1.0f;
    b.sendist = QUARVEX_NOTHING_SIGHTED;
}

}  // namespace

TTrialCall guardedTrialCall(const std::string& path, double timeLimit) {
    TTrialCall trial;
    // Without its worker the guard can only say that nothing was bound.
    std::error_code ec;
    const std::string worker = defaultWorkerPath();
    // The overload with an error code does not throw, so a path that cannot be examined counts as
    // a missing worker.
    if (!std::filesystem::exists(worker, ec)) {
        trial.bindError = "the guard's worker is missing (looked for " + worker + ")";
        trial.hostFailed = true;
        return trial;
    }
    TGuardOptions options;
    options.timeLimit = timeLimit;
    TGuardedMinds minds(options);
    TKeptMessages messages;
    const std::string name = std::filesystem::path(path).filename().string();
    const auto binding = minds.bindMind(path, name, messages);
    if (!binding) {
        trial.bindError = messages.kept;
        // Any host failure puts the blame on the machine's side rather than on the library.
        trial.hostFailed = !minds.takeHostFailures().empty();
        return trial;
    }
    trial.bound = true;

    TWorld world;
    sampleRobot(world.robots[0], name, *binding);
    // The `after` copy is read from this same block, so this one has to be taken before the call.
    std::memcpy(&trial.before, &world.robots[0].brain, sizeof trial.before);
    const auto start = std::chrono::steady_clock::now();
    minds.callMinds(world);
    trial.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::memcpy(&trial.after, &world.robots[0].brain, sizeof trial.after);

    for (const TMindOutput& out : minds.takeOutput()) {
        trial.printed += out.text;
        trial.dropped += out.dropped;
    }
    const auto faults = minds.takeFaults();
    if (!faults.empty()) {
        trial.faulted = true;
        trial.cause = faults.front().cause;
    }
    return trial;
}

}  // namespace quarvex
