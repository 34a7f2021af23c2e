// The desktop program's folder of minds when started from the menu.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ui/minds_folder.h"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

// Checks how the folder of minds is chosen and how it is filled on a first start. The choice is
// tested as a plain function of two strings, so the process's real environment plays no part. The
// filling is tested on disk: each fixture test gets its own temporary tree with sample libraries
// and a target path, and runs the preparation once or twice against it. The result's problem text
// and created flag are then compared with what the disk holds.
TEST(UserMindsFolder, FollowsXdgDataHomeAndFallsBackToTheHomeFolder) {
    const struct {
        const char* xdg;
        const char* home;
        // Empty when neither variable gives an absolute path.
        std::string folder;
    } cases[] = {
        {"/data", "/home/ada", "/data/quarvex/minds"},
        {nullptr, "/home/ada", "/home/ada/.local/share/quarvex/minds"},
        {"", "/home/ada", "/home/ada/.local/share/quarvex/minds"},
        // A relative XDG_DATA_HOME is to be ignored, not taken from the working folder.
        {"relative/data", "/home/ada", "/home/ada/.local/share/quarvex/minds"},
        {nullptr, nullptr, ""},
        {nullptr, "not/absolute", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userMindsFolder(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

class PrepareMindsFolder : public ::testing::Test {
protected:
    // mkdtemp writes the generated name over the X's, so the pattern has to be a writable array
    // and root is taken from it only afterwards.
    void SetUp() override {
        char pattern[] = "/tmp/quarvex-minds-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The installed samples: grellox.so, and the battle's three copies.
        fs::create_directories(root / "share/battle");
        sample = root / "share/grellox.so";
        fs::copy_file(QUARVEX_GRELLOX_PATH, sample);
        for (const char* colour : {"rosso", "blu", "verde"})
            fs::copy_file(QUARVEX_GRELLOX_PATH, root / "share/battle" / ("grellox_" + std::string(colour) + ".so"));
        // Only named here: neither this folder nor its parents data and data/quarvex exist until a
        // test or the preparation makes them.
        minds = root / "data/quarvex/minds";
    }
    void TearDown() override {
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    // Keeps no state between calls, so a second call in the same test acts as the program's next
    // start on whatever the first left on disk.
    TMindsFolder prepare() {
        return prepareMindsFolder(minds.string(), sample.string(), (root / "share/battle").string());
    }

    fs::path root, sample, minds;
};

TEST_F(PrepareMindsFolder, FirstStartMakesItWithTheSampleMinds) {
    const TMindsFolder made = prepare();
    EXPECT_EQ(made.problem, "");
    EXPECT_TRUE(made.created);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(minds)) files.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"grellox.so", "grellox_blu.so", "grellox_rosso.so", "grellox_verde.so"}));
    EXPECT_EQ(fs::file_size(minds / "grellox.so"), fs::file_size(sample));
    EXPECT_FALSE(fs::exists(minds.string() + ".partial"));
}

TEST_F(PrepareMindsFolder, AFolderThatIsThereIsLeftAsTheUserLeftIt) {
    fs::create_directories(minds);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // preparation runs.
    std::ofstream(minds / "mine.so") << "x";
    const TMindsFolder made = prepare();
    EXPECT_EQ(made.problem, "");
    EXPECT_FALSE(made.created);
    EXPECT_FALSE(fs::exists(minds / "grellox.so"));
    EXPECT_TRUE(fs::exists(minds / "mine.so"));
}

TEST_F(PrepareMindsFolder, AFailedStartLeavesNothingHalfDoneAndTheNextOneSucceeds) {
    // With one of the four sources gone, the error must name it and the other three must not be
    // left behind in a partly filled folder.
    fs::remove(root / "share/battle/grellox_verde.so");
    const TMindsFolder failed = prepare();
    EXPECT_NE(failed.problem.find("grellox_verde.so"), std::string::npos) << failed.problem;
    EXPECT_FALSE(failed.created);
    EXPECT_FALSE(fs::exists(minds));
    EXPECT_FALSE(fs::exists(minds.string() + ".partial"));

    fs::copy_file(sample, root / "share/battle/grellox_verde.so");
    const TMindsFolder made = prepare();
    EXPECT_EQ(made.problem, "");
    EXPECT_TRUE(fs::exists(minds / "grellox_verde.so"));
}

TEST_F(PrepareMindsFolder, AFolderThatCannotBeMadeIsAProblemNotACrash) {
    if (geteuid() == 0) {
        // root writes into read-only folders; a file in the way stops it all the same.
        std::ofstream(root / "data") << "a file where the folder should go";
    } else {
        fs::create_directories(root / "data");
        // Still listable but not writable. TearDown can remove it because it stays empty and
        // deleting it needs write access to root, not to data.
        fs::permissions(root / "data", fs::perms::owner_read | fs::perms::owner_exec);
    }
    const TMindsFolder made = prepare();
    EXPECT_NE(made.problem.find("cannot create"), std::string::npos) << made.problem;
    EXPECT_FALSE(made.created);
    // An empty folder name is what userMindsFolder returns for cases such as an unset
    // XDG_DATA_HOME with HOME "not/absolute".
    EXPECT_EQ(prepareMindsFolder("", sample.string(), root.string()).problem,
              "neither XDG_DATA_HOME nor HOME names a folder");
}

}  // namespace
}  // namespace quarvex
