// A tournament child's result is read as hostile input.
#include <gtest/gtest.h>

#include <string>

#include "runner/child_result.h"

namespace quarvex {
namespace {

// The run that the child is supposed to have played. Its 1000 ticks bound the cycle count, and its
// two names are the kinds that a ranking must hold, each of them once. A result is judged against
// this scenario, not only by its own form.
TScenario twoKinds() {
    TScenario s;
    s.file = "s.json";
    s.ticks = 1000;
    s.roster.resize(2);
    s.roster[0].dllname = "a.so";
    s.roster[1].dllname = "b.so";
    return s;
}

// A result with nothing wrong is taken over field by field. It also shows what is optional: the
// first text has neither faults nor printed lines.
TEST(ChildResult, HonestResultIsTaken) {
    const TChildResult r = readChildResult(
        R"({"cycles": 900, "ended": false, "left": 7, "ranking": [["b.so", 0, 7], ["a.so", 850, 0]],
            "messages": ["x.so: hello"]})",
        twoKinds());
    // ASSERT stops here with the reader's own reason, since the checks below mean nothing for a
    // refused result.
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.cycles, 900);
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(r.robotsLeft, 7);
    // The size is asserted before the entries are indexed, so a short list fails the test and does
    // not read past its end.
    ASSERT_EQ(r.ranking.size(), 2u);
    // An entry reads name, cycle of the last death, robots alive. The 7 alive here match the 7
    // left in the whole result.
    EXPECT_EQ(r.ranking[0], (TRankEntry{"b.so", 0, 7}));
    EXPECT_EQ(r.ranking[1], (TRankEntry{"a.so", 850, 0}));
    ASSERT_EQ(r.messages.size(), 1u);
    // The message starts with x.so, which is no kind of the roster: message texts are not checked
    // against it.
    EXPECT_EQ(r.messages[0], "x.so: hello");
    EXPECT_TRUE(r.faults.empty());

    // A run's faults, as the results file will keep them.
    const TChildResult f = readChildResult(
        R"({"cycles": 900, "ended": false, "left": 7, "ranking": [["b.so", 0, 7], ["a.so", 850, 0]], "messages": [],
            "faults": [{"plugin": "a.so", "cycle": 3, "slot": 1, "cause": "SIGSYS", "worker_report": "clone"}]})",
        twoKinds());
    ASSERT_TRUE(f.ok) << f.failure;
    // The order is plug-in, cycle, slot, cause and worker_report. The last may be left out, as the
    // fault used in the refusal test below shows.
    EXPECT_EQ(f.faults, (std::vector<TMindFault>{{"a.so", 3, 1, "SIGSYS", "clone"}}));

    // What its libraries printed, for the note at the end of the tournament.
    const TChildResult p = readChildResult(
        R"({"cycles": 900, "ended": false, "left": 7, "ranking": [["b.so", 0, 7], ["a.so", 850, 0]], "messages": [],
            "printed": [["b.so", 12], ["a.so", 0]]})",
        twoKinds());
    ASSERT_TRUE(p.ok) << p.failure;
    // The a.so entry with 0 lines is accepted but not kept, so the list names only kinds that
    // printed something.
    EXPECT_EQ(p.printed, (TPrintedLines{{"b.so", 12}}));
}

// Messages reach the user's terminal: escapes and line breaks are defused,
// and a long one is cut.
TEST(ChildResult, MessagesAreOneShortLineOfPlainText) {
    const std::string result = R"({"cycles": 1, "ended": true, "left": 0, "ranking": [["a.so", 1, 0], ["b.so", 0, 0]],
        "messages": ["a\u001b[2Jb\nc\u007f", ")" +
                               std::string(5000, 'm') + R"("]})";
    const TChildResult r = readChildResult(result, twoKinds());
    ASSERT_TRUE(r.ok) << r.failure;
    ASSERT_EQ(r.messages.size(), 2u);
    // Each of the three control characters becomes one question mark. The [2J stays, as it is
    // plain text without the escape in front.
    EXPECT_EQ(r.messages[0], "a?[2Jb?c?");
    // Only an upper bound is checked, so the way a cut is marked may change, while the start of
    // the text must survive.
    EXPECT_LE(r.messages[1].size(), 300u);
    EXPECT_EQ(r.messages[1].substr(0, 10), "mmmmmmmmmm");
}

// Every case is a result for twoKinds with one thing wrong. The reader must refuse it as a whole
// and give a short reason.
TEST(ChildResult, AnythingElseIsRefused) {
    // Good for 10 cycles with 1 robot left: a.so died in cycle 5, and b.so has the one robot
    // alive. It brings the messages list along, so cases that use it need only the first three
    // fields.
    const std::string ranking = R"("ranking": [["a.so", 5, 0], ["b.so", 0, 1]], "messages": [])";
    // Valid by itself, as the end of this test shows. Three copies of it are refused because the
    // roster has only two plug-ins.
    const std::string fault = R"({"plugin": "a.so", "cycle": 1, "slot": 0, "cause": "SIGSEGV"})";
    // The numbers sit close to their limits: 1001 cycles against 1000 ticks, 201 robots against a
    // table of 200, a death or a fault in cycle 11 of a run of 10, and 2 alive with 1 left.
    // 18446744073709551615 is the largest unsigned 64-bit number, which turns into -1 when it is
    // forced into a signed type.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "{\"cycles\": "},
        {"not an object", "[1]"},
        {"no cycles", R"({"ended": false, "left": 1, )" + ranking + "}"},
        {"cycles beyond the tick limit", R"({"cycles": 1001, "ended": false, "left": 1, )" + ranking + "}"},
        {"cycles negative", R"({"cycles": -1, "ended": false, "left": 1, )" + ranking + "}"},
        {"cycles a float", R"({"cycles": 1e300, "ended": false, "left": 1, )" + ranking + "}"},
        {"cycles huge", R"({"cycles": 18446744073709551615, "ended": false, "left": 1, )" + ranking + "}"},
        {"ended as text", R"({"cycles": 10, "ended": "no", "left": 1, )" + ranking + "}"},
        {"more robots than the table holds", R"({"cycles": 10, "ended": false, "left": 201, )" + ranking + "}"},
        {"a kind missing", R"({"cycles": 10, "ended": false, "left": 1, "ranking": [["a.so", 5, 0]], "messages": []})"},
        {"a kind twice",
         R"({"cycles": 10, "ended": false, "left": 1, "ranking": [["a.so", 5, 0], ["a.so", 5, 0]], "messages": []})"},
        {"a kind of no roster entry",
         R"({"cycles": 10, "ended": false, "left": 1, "ranking": [["a.so", 5, 0], ["c.so", 0, 1]], "messages": []})"},
        {"a death after the last cycle",
         R"({"cycles": 10, "ended": false, "left": 1, "ranking": [["a.so", 11, 0], ["b.so", 0, 1]], "messages": []})"},
        {"more alive than left",
         R"({"cycles": 10, "ended": false, "left": 1, "ranking": [["a.so", 5, 0], ["b.so", 0, 2]], "messages": []})"},
        {"an entry of two fields",
         R"({"cycles": 10, "ended": false, "left": 1, "ranking": [["a.so", 5], ["b.so", 0, 1]], "messages": []})"},
        {"a message that is no text",
         R"({"cycles": 10, "ended": false, "left": 1, "ranking": [["a.so", 5, 0], ["b.so", 0, 1]], "messages": [7]})"},
        {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
        {"faults that are no list", R"({"cycles": 10, "ended": false, "left": 1, )" + ranking + R"(, "faults": 3})"},
        {"more faults than plug-ins", R"({"cycles": 10, "ended": false, "left": 1, )" + ranking + R"(, "faults": [)" +
                                          fault + "," + fault + "," + fault + "]}"},
        {"a fault after the last cycle",
         R"({"cycles": 10, "ended": false, "left": 1, )" + ranking +
             R"(, "faults": [{"plugin": "a.so", "cycle": 11, "slot": 0, "cause": "SIGSEGV"}]})"},
        {"a fault outside the table",
         R"({"cycles": 10, "ended": false, "left": 1, )" + ranking +
             R"(, "faults": [{"plugin": "a.so", "cycle": 1, "slot": 201, "cause": "SIGSEGV"}]})"},
        {"a fault without a cause", R"({"cycles": 10, "ended": false, "left": 1, )" + ranking +
                                        R"(, "faults": [{"plugin": "a.so", "cycle": 1, "slot": 0}]})"},
        {"a fault with a field of its own",
         R"({"cycles": 10, "ended": false, "left": 1, )" + ranking +
             R"(, "faults": [{"plugin": "a.so", "cycle": 1, "slot": 0, "cause": "x", "ok": true}]})"},
        {"printed by no kind of the roster",
         R"({"cycles": 10, "ended": false, "left": 1, )" + ranking + R"(, "printed": [["c.so", 3]]})"},
        {"printed lines that are no count",
         R"({"cycles": 10, "ended": false, "left": 1, )" + ranking + R"(, "printed": [["a.so", -1]]})"},
        {"printed, more entries than plug-ins", R"({"cycles": 10, "ended": false, "left": 1, )" + ranking +
                                                    R"(, "printed": [["a.so", 1], ["a.so", 1], ["a.so", 1]]})"},
        {"too long", R"({"cycles": 10, "ended": false, "left": 1, )" + ranking + ", \"pad\": \"" +
                         std::string(kMaxChildResultBytes, 'x') + "\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TChildResult r = readChildResult(c.text, twoKinds());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.failure.empty());
        // A refused result must not hand over a ranking read before the fault was found, since a
        // caller could count it by mistake.
        EXPECT_TRUE(r.ranking.empty());
        // The bound also holds for the 200,000 brackets and for the text beyond
        // kMaxChildResultBytes, so a reason cannot repeat its input at length.
        EXPECT_LT(r.failure.size(), 200u) << r.failure;
    }
    // The same text with sane numbers is taken, so each case above fails
    // for its own fault.
    EXPECT_TRUE(readChildResult(R"({"cycles": 10, "ended": false, "left": 1, )" + ranking + "}", twoKinds()).ok);
    // One fault with no worker_report is accepted, so the fault cases above are not refused merely
    // for having a faults list.
    EXPECT_TRUE(
        readChildResult(R"({"cycles": 10, "ended": false, "left": 1, )" + ranking + R"(, "faults": [)" + fault + "]}",
                        twoKinds())
            .ok);
}

// A child that sends its faulted kind first does not keep it there: the
// parent ranks by the faults the result names.
TEST(ChildResult, FaultsDecideTheOrderTheParentKeeps) {
    const TChildResult r = readChildResult(
        R"({"cycles": 900, "ended": false, "left": 7,
            "ranking": [["b.so", 0, 7], ["a.so", 850, 0]], "messages": [],
            "faults": [{"plugin": "b.so", "cycle": 12, "slot": 0, "cause": "SIGSEGV"}]})",
        twoKinds());
    ASSERT_TRUE(r.ok) << r.failure;
    // A copy, because rankFaultsLast reorders the list it is given and r is const.
    std::vector<TRankEntry> ranking = r.ranking;
    rankFaultsLast(ranking, r.faults);
    // By robots alive, b.so would lead with 7 against 0. Its fault in cycle 12 puts it last all
    // the same, and the cycle is noted in the entry's fourth field, where a.so has kNoFault.
    EXPECT_EQ(ranking, (std::vector<TRankEntry>{{"a.so", 850, 0, kNoFault}, {"b.so", 0, 7, 12}}));
    // Ranked again, it stands.
    const std::vector<TRankEntry> once = ranking;
    // The second call meets entries whose fault field is already filled in, and it must neither
    // move them nor change them.
    rankFaultsLast(ranking, r.faults);
    EXPECT_EQ(ranking, once);
}

}  // namespace
}  // namespace quarvex
