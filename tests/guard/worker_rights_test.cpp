// The rights a guarded worker holds once its library is bound: none, and
// not root's user, however it was started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "guard_scene.h"
#include "plugin/bind_mind.h"
#include "plugin/guard/guarded_minds.h"
#include "plugin/guard/unprivileged_ids.h"

namespace quarvex::test {
namespace {

// The "Key:\tvalue" lines of /proc/PID/status.
std::map<std::string, std::string> processStatus(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::map<std::string, std::string> fields;
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto value = line.find_first_not_of(" \t", colon + 1);
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

TEST(WorkerRights, AWorkerStartedByRootHoldsNoCapabilityAndIsNotRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    // Readable by root alone, in a folder only root may enter.
    const std::string library = freshCopy(grelloxPath(), "root_only.so");
    ASSERT_EQ(chmod(library.c_str(), 0600), 0);
    ASSERT_EQ(chmod(std::filesystem::path(library).parent_path().c_str(), 0700), 0);

    TGuardOptions options;
    options.timeLimit = 1.0;
    TGuardedMinds guarded(options);
    TRecordedMessages messages;
    const auto binding = guarded.bindMind(library, "root_only.so", messages);
    for (const auto& m : messages.shown) ADD_FAILURE() << m.caption << ": " << m.text;
    ASSERT_TRUE(binding.has_value());

    // It thinks, too, exactly as the same library in this process.
    TInProcessMinds direct;
    const auto directBinding = direct.bindMind(grelloxPath(), "root_only.so", messages);
    ASSERT_TRUE(directBinding.has_value());
    auto guardedWorld = std::make_unique<TWorld>(), directWorld = std::make_unique<TWorld>();
    for (int slot = 0; slot < 3; ++slot) {
        place(*guardedWorld, slot, "root_only.so", *binding, 0x0000FF);
        place(*directWorld, slot, "root_only.so", *directBinding, 0x0000FF);
    }
    runTicks(*guardedWorld, guarded, 20);
    runTicks(*directWorld, direct, 20);
    EXPECT_EQ(tableDifference(*directWorld, *guardedWorld), "");
    EXPECT_TRUE(guarded.takeFaults().empty());

    ASSERT_EQ(guarded.workerPids().size(), 1u);
    const auto status = processStatus(guarded.workerPids()[0]);
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"})
        EXPECT_EQ(status.at(set), "0000000000000000") << set;
    for (const char* ids : {"Uid", "Gid"}) {
        std::istringstream values(status.at(ids));
        int n = 0;
        for (long id = 0; values >> id; ++n) EXPECT_NE(id, 0) << ids << ": " << status.at(ids);
        EXPECT_EQ(n, 4) << ids;  // real, effective, saved, file system
    }
    // The ids the program looked up and handed over.
    const TUnprivilegedIds expected = lookUpUnprivilegedIds();
    EXPECT_EQ(status.at("Uid").substr(0, status.at("Uid").find('\t')), std::to_string(expected.uid));
    EXPECT_EQ(status.at("Gid").substr(0, status.at("Gid").find('\t')), std::to_string(expected.gid));
    EXPECT_EQ(status.at("Groups"), "");
    EXPECT_EQ(status.at("NoNewPrivs"), "1");
}

// The worker takes its user from its command line: anything but two
// numbers, neither root's, is refused rather than read as far as it goes.
TEST(WorkerRights, IdsOnTheCommandLineAreTwoNumbersOtherThanRoots) {
    struct TCase {
        const char* text;
        bool taken;
        uid_t uid;
        gid_t gid;
    };
    const TCase cases[] = {
        {"65534:65534", true, 65534, 65534},
        {"1000:100", true, 1000, 100},
        {"0:65534", false, 0, 0},
        {"65534:0", false, 0, 0},
        {"", false, 0, 0},
        {":", false, 0, 0},
        {"65534", false, 0, 0},
        {"65534:", false, 0, 0},
        {"65534:65534x", false, 0, 0},
        {" 1:2", false, 0, 0},
        {"1: 2", false, 0, 0},
        {"-1:2", false, 0, 0},
        {"4294967295:2", false, 0, 0},
        {"1:99999999999999999999", false, 0, 0},
    };
    for (const TCase& c : cases) {
        const std::optional<TUnprivilegedIds> ids = parseIdsArgument(c.text);
        ASSERT_EQ(ids.has_value(), c.taken) << '"' << c.text << '"';
        if (!ids) continue;
        EXPECT_EQ(ids->uid, c.uid) << c.text;
        EXPECT_EQ(ids->gid, c.gid) << c.text;
        EXPECT_EQ(parseIdsArgument(idsArgument(*ids).c_str())->gid, c.gid) << c.text;
    }
}

}  // namespace
}  // namespace quarvex::test
