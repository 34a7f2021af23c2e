// Libraries of energy sources bound from what an earlier bind found out:
// no worker, and every trace of the bind (binding or none, message, fault)
// as a bind of its own would leave it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guard_scene.h"
#include "plugin/bind_mind.h"
#include "plugin/guard/guarded_minds.h"
#include "plugin/guard/source_libraries.h"

namespace quarvex::test {
namespace {

// Checks that a library learned once by TSourceLibraries can be bound for energy sources without
// starting a worker. The first test compares such a bind with an ordinary guarded one by binding,
// messages and faults; the second binds the same file again for thinking robots and compares 40
// ticks with in-process minds. In both, learn has to come before bindSources, and the host reaches
// the learned libraries through a pointer in its options.
std::string hostileMind(const std::string& name) { return std::string(HOSTILE_MINDS_DIR) + "/" + name + "_mind.so"; }

// What one bind left behind.
struct TBindTrace {
    bool bound = false;
    std::vector<TRecordedMessages::TEntry> messages;
    std::vector<TMindFault> faults;
};

// The bind is an argument of this call, so it has finished before the body reads messages, a
// reference, and takes the host's faults.
TBindTrace traceOf(const std::optional<TBinding>& binding, const TRecordedMessages& messages, TGuardedMinds& host) {
    return {binding.has_value(), messages.shown, host.takeFaults()};
}

std::string notAPlugin() {
    // Truncating a fresh copy leaves the built null mind intact for other tests; the temporary
    // stream closes the file before the path is returned.
    const std::string path = freshCopy(mindPath("null"), "not_a_plugin.so");
    std::ofstream(path, std::ios::trunc) << "not a library\n";
    return path;
}

TEST(SourceLibraries, BindAsABindOfTheirOwnWouldWithoutAWorker) {
    struct TCase {
        const char* what;
        std::string path;
        bool bound;
        bool faulted;
    };
    // Binding and fault are independent: the constructor that forks still yields a binding, yet
    // leaves one fault.
    const TCase cases[] = {
        {"a plug-in", freshCopy(grelloxPath(), "grellox.so"), true, false},
        {"no plug-in", notAPlugin(), false, false},
        {"a constructor that forks", hostileMind("ctor_fork"), true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TGuardedMinds alone;
        TRecordedMessages aloneMessages;
        const TBindTrace expected = traceOf(alone.bindMind(c.path, "kind.so", aloneMessages), aloneMessages, alone);
        // The ordinary bind is checked against the table first, so that two binds wrong in the
        // same way cannot pass as equal.
        ASSERT_EQ(expected.bound, c.bound);
        ASSERT_EQ(expected.faults.size(), c.faulted ? 1u : 0u);

        TSourceLibraries sources;
        // Learned as first.so but bound as kind.so: a name kept from learning would show up in the
        // comparisons below.
        sources.learn(c.path, "first.so", TGuardOptions{});
        ASSERT_NE(sources.find(c.path), nullptr);
        TGuardOptions options;
        options.sourceLibraries = &sources;
        TGuardedMinds guarded(options);
        TRecordedMessages messages;
        const TBindTrace seen = traceOf(guarded.bindSources(c.path, "kind.so", messages), messages, guarded);
        EXPECT_TRUE(guarded.workerPids().empty());
        EXPECT_EQ(seen.bound, expected.bound);
        // Stops here on a mismatch, as the loop indexes both lists by the same k.
        ASSERT_EQ(seen.messages.size(), expected.messages.size());
        for (std::size_t k = 0; k < seen.messages.size(); ++k) {
            EXPECT_EQ(seen.messages[k].text, expected.messages[k].text);
            EXPECT_EQ(seen.messages[k].caption, expected.messages[k].caption);
        }
        EXPECT_EQ(seen.faults, expected.faults);
    }
}

// Sources of a library bound so take part in ticks like any others, and a
// later bind of the same file for robots that think starts its worker.
TEST(SourceLibraries, ALaterBindForThinkingRobotsStartsTheWorker) {
    const std::string grellox = freshCopy(grelloxPath(), "grellox.so");
    // Declared before the host that gets its address, so it is destroyed after it.
    TSourceLibraries sources;
    sources.learn(grellox, "grellox.so", TGuardOptions{});
    TGuardOptions options;
    options.sourceLibraries = &sources;
    TGuardedMinds guarded(options);
    TInProcessMinds direct;
    TRecordedMessages messages;
    const auto source = guarded.bindSources(grellox, "grellox.so", messages);
    const auto directSource = direct.bindSources(grellox, "grellox.so", messages);
    ASSERT_TRUE(source && directSource);
    EXPECT_TRUE(guarded.workerPids().empty());

    auto guardedWorld = std::make_unique<TWorld>();
    auto directWorld = std::make_unique<TWorld>();
    // Sources take slots 0 to 3 and thinking robots 4 to 9, alike in both worlds, so that the
    // tables can be compared at the end.
    for (int i = 0; i < 4; ++i) {
        place(*guardedWorld, i, "grellox.so", *source, 0x00FF00, true);
        place(*directWorld, i, "grellox.so", *directSource, 0x00FF00, true);
    }
    const auto thinking = guarded.bindMind(grellox, "grellox.so", messages);
    const auto directThinking = direct.bindMind(grellox, "grellox.so", messages);
    ASSERT_TRUE(thinking && directThinking);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(guarded.workerPids().size(), 1u);
    for (int i = 4; i < 10; ++i) {
        place(*guardedWorld, i, "grellox.so", *thinking, 0x0000FF);
        place(*directWorld, i, "grellox.so", *directThinking, 0x0000FF);
    }
    runTicks(*guardedWorld, guarded, 40);
    runTicks(*directWorld, direct, 40);
    EXPECT_TRUE(guarded.takeFaults().empty());
    EXPECT_EQ(tableDifference(*directWorld, *guardedWorld), "");
}

}  // namespace
}  // namespace quarvex::test
