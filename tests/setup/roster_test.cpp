/*
 * Plays a user who clicks files and edits boxes, and checks how TRoster updates its entry list,
 * the controls, the messages and the robot table in TWorld. The fixture's helpers first change a
 * value in the fake dialog and then raise the matching handler, which reads the value back through
 * the TRosterDialog interface. Edits go to the entry of the selected file, so select has to come
 * before the set helpers. Selecting also resets robot slots once a roster exists, so a test that
 * looks at the table must fill it right before the click it examines.
 */
#include "setup/roster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recorded_messages.h"

namespace quarvex {
namespace {

using testing::TRecordedMessages;
using testing::TShown;

const TShown kInvalid{kInvalidCharMessage, kWarningCaption};
const TShown kLimit{kLimitMessage, kWarningCaption};

// The dialog's controls as plain values. Like the real dialog it raises no
// handler when the roster logic sets a control; a test plays the user by
// changing a value and then raising the handler itself.
class TFakeDialog : public TRosterDialog {
public:
    std::string folder = "/plugins/";
    std::string item;  // selected item of the file list, "" none
    std::string num, nrg, colour;
    bool source = false;
    // Starts as false, so finding it true after a click proves that the roster enabled editing.
    bool editing = false;

    // With nothing selected the path is empty, not the bare folder.
    std::string currentFileName() const override { return item.empty() ? "" : folder + item; }
    std::string selectedItemText() const override { return item; }
    std::string numText() const override { return num; }
    std::string nrgText() const override { return nrg; }
    std::string colourText() const override { return colour; }
    bool sourceChecked() const override { return source; }
    void setNumText(const std::string& text) override { num = text; }
    void setNrgText(const std::string& text) override { nrg = text; }
    void setColourText(const std::string& text) override { colour = text; }
    void setSourceChecked(bool checked) override { source = checked; }
    void enableEditing(bool enabled) override { editing = enabled; }
};

class RosterTest : public ::testing::Test {
protected:
    // The item is set before the click because the handler asks the dialog which file is selected.
    void select(const std::string& file) {
        dialog.item = file;
        roster.DllListClick();
    }
    // Types text into numedit one character at a time, after the box's
    // current contents, as a user would.
    void typeNumber(const std::string& text) {
        // The handler runs after every character, so typing "20" is checked as "2" first, and
        // messages for such intermediate texts count as well. If the handler empties the box on
        // the way, typing goes on from an empty box.
        for (char c : text) {
            dialog.num += c;
            roster.numeditChange();
        }
    }
    // Replaces the whole text in one change, like pasting, so no intermediate text is checked.
    void setNumber(const std::string& text) {
        dialog.num = text;
        roster.numeditChange();
    }
    void setEnergy(const std::string& text) {
        dialog.nrg = text;
        roster.nrgeditChange();
    }
    void setColour(const std::string& text) {
        dialog.colour = text;
        roster.ComboColorChange();
    }
    void setSource(bool checked) {
        dialog.source = checked;
        roster.srccheckboxClick();
    }
    // Selects file and gives it a number, with no message expected.
    void addWithNumber(const std::string& file, const std::string& number) {
        select(file);
        setNumber(number);
    }

    // Returns null for an unknown name. The entry belongs to the roster, so the pointer must not
    // outlive it.
    const TInventario* entry(const std::string& name) const {
        for (const TInventario* e = roster.head(); e != nullptr; e = e->next.get()) {
            if (e->dllname == name) return e;
        }
        return nullptr;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const TInventario* e = roster.head(); e != nullptr; e = e->next.get()) all.push_back(e->dllname);
        return all;
    }
    std::string numberOf(const std::string& name) const {
        const TInventario* e = entry(name);
        // The marker keeps a missing entry apart from an entry whose number is empty.
        return e ? e->numtext : "<no entry>";
    }
    // Every slot occupied, with values a reset would change and values it keeps.
    void fillTable() {
        // Runs to kSlots, not kMaxRobots, so that the slot after the last robot is filled too and
        // a reset that goes too far is noticed.
        for (int slot = 0; slot < kSlots; ++slot) {
            TRobot& robot = world->robots[slot];
            robot.colour = 0x0000FF;
            robot.charge = 7.0f;
            robot.brain.memory[0].i = 42;
            robot.brain.sendist = 12.0f;
            robot.x = 100.0f + slot;
        }
    }

    std::unique_ptr<TWorld> world = std::make_unique<TWorld>();
    TFakeDialog dialog;
    TRecordedMessages messages;
    // Declared last because members are built in order of declaration, and this one takes the
    // dialog, the messages and the world, which must already exist.
    TRoster roster{dialog, messages, *world};
};

TEST_F(RosterTest, FirstSelectionCreatesOneEmptyEntryAndEnablesEditingWithoutTouchingAnything) {
    fillTable();
    // The first file ever selected is a special case: the box is not emptied, as it is for later
    // new files, and its text does not go into the new entry either.
    dialog.num = "kept";
    select("a.dll");

    ASSERT_EQ(roster.size(), 1);
    const TInventario* a = roster.head();
    EXPECT_EQ(a->dllpath, "/plugins/a.dll");
    EXPECT_EQ(a->dllname, "a.dll");
    EXPECT_EQ(a->numtext, "");
    EXPECT_EQ(a->coltext, "");
    EXPECT_EQ(a->nrgtext, "");
    EXPECT_EQ(a->srcflag, 0);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_TRUE(dialog.editing);
    EXPECT_EQ(dialog.num, "kept");
    // No roster existed before this selection, so the table was not reset.
    EXPECT_EQ(world->robots[0].colour, 0x0000FF);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RosterTest, ReselectingShowsTheStoredValuesAndAddsNoEntry) {
    select("a.dll");
    setNumber("12");
    setColour("Rosso");
    setEnergy("500");
    setSource(true);

    // Selecting b.dll empties the controls, so the values seen after going back to a.dll can only
    // come from its entry.
    select("b.dll");
    select("a.dll");

    EXPECT_EQ(names(), (std::vector<std::string>{"a.dll", "b.dll"}));
    EXPECT_EQ(dialog.num, "12");
    EXPECT_EQ(dialog.colour, "Rosso");
    EXPECT_EQ(dialog.nrg, "500");
    EXPECT_TRUE(dialog.source);
    EXPECT_TRUE(dialog.editing);
    const TInventario* a = entry("a.dll");
    EXPECT_EQ(a->numtext, "12");
    EXPECT_EQ(a->coltext, "Rosso");
    EXPECT_EQ(a->nrgtext, "500");
    EXPECT_EQ(a->srcflag, 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RosterTest, ANewFileEmptiesTheControlsAndAppendsAnEmptyEntryAtTheTail) {
    select("a.dll");
    setNumber("12");
    setColour("Blu");
    setEnergy("500");
    setSource(true);
    select("c.dll");
    setNumber("3");

    select("b.dll");

    // Entries keep the order in which the files were first selected, so b.dll comes after c.dll.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.dll", "c.dll", "b.dll"}));
    EXPECT_EQ(dialog.num, "");
    EXPECT_EQ(dialog.colour, "");
    EXPECT_EQ(dialog.nrg, "");
    EXPECT_FALSE(dialog.source);
    const TInventario* b = entry("b.dll");
    EXPECT_EQ(b->dllpath, "/plugins/b.dll");
    EXPECT_EQ(b->numtext, "");
    EXPECT_EQ(b->coltext, "");
    EXPECT_EQ(b->nrgtext, "");
    EXPECT_EQ(b->srcflag, 0);
    // Emptying the controls wrote nothing into the entries edited before.
    EXPECT_EQ(entry("a.dll")->numtext, "12");
    EXPECT_EQ(entry("a.dll")->coltext, "Blu");
    EXPECT_EQ(entry("a.dll")->nrgtext, "500");
    EXPECT_EQ(entry("a.dll")->srcflag, 1);
    EXPECT_EQ(entry("c.dll")->numtext, "3");
}

TEST_F(RosterTest, KeysCompareExactlyLetterCaseIncluded) {
    select("a.dll");
    select("A.dll");
    // Going back to the first spelling must find its entry, not add a third.
    select("a.dll");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.dll", "A.dll"}));
}

TEST_F(RosterTest, EachEditGoesToTheEntryOfTheSelectedFile) {
    select("a.dll");
    select("b.dll");
    setNumber("4");
    setColour("rosso scuro");  // typed by hand: kept as it is
    setEnergy("-5");           // no range check
    setSource(true);
    setSource(false);

    const TInventario* b = entry("b.dll");
    EXPECT_EQ(b->numtext, "4");
    EXPECT_EQ(b->coltext, "rosso scuro");
    EXPECT_EQ(b->nrgtext, "-5");
    EXPECT_EQ(b->srcflag, 0);
    const TInventario* a = entry("a.dll");
    EXPECT_EQ(a->numtext, "");
    EXPECT_EQ(a->coltext, "");
    EXPECT_EQ(a->nrgtext, "");
    EXPECT_TRUE(messages.shown.empty());
}

struct TTyping {
    const char* name;
    std::vector<std::string> texts;  // the box's successive contents
    std::string stored;              // the entry's text afterwards
    int refusals;                    // "Carattere invalido!" shown
};

void PrintTo(const TTyping& typing, std::ostream* os) { *os << typing.name; }

// The two classes add nothing of their own; they let one table run against the number box and the
// energy box as separate suites.
class NumberCheck : public RosterTest, public ::testing::WithParamInterface<TTyping> {};
class EnergyCheck : public RosterTest, public ::testing::WithParamInterface<TTyping> {};

TEST_P(NumberCheck, RefusesWhatIsNoWholeNumberAndKeepsTheLastValidText) {
    const TTyping& typing = GetParam();
    select("a.dll");
    for (const std::string& text : typing.texts) setNumber(text);
    EXPECT_EQ(entry("a.dll")->numtext, typing.stored);
    // Comparing with a list of equal messages checks their count and also that no other message
    // was shown.
    EXPECT_EQ(messages.shown, std::vector<TShown>(typing.refusals, kInvalid));
    EXPECT_EQ(dialog.num, typing.texts.back());  // the box keeps what was typed
}

TEST_P(EnergyCheck, RefusesWhatIsNoWholeNumberAndKeepsTheLastValidText) {
    const TTyping& typing = GetParam();
    select("a.dll");
    for (const std::string& text : typing.texts) setEnergy(text);
    EXPECT_EQ(entry("a.dll")->nrgtext, typing.stored);
    EXPECT_EQ(messages.shown, std::vector<TShown>(typing.refusals, kInvalid));
    EXPECT_EQ(dialog.nrg, typing.texts.back());
}

// Each text is the full contents of the box after one change. A lone sign is refused, and so is
// "-1", while "-12" and "+7" are stored. MinusTwelve therefore counts two refusals before its last
// text is accepted. An empty text is valid and clears the stored number. 2147483648 is one more
// than a 32-bit int can hold, so the 9 before it stays.
const TTyping kTypings[] = {
    {"TwelveThenLetter", {"1", "12", "12a"}, "12", 1},
    {"MinusAlone", {"-"}, "", 1},
    {"MinusOne", {"-", "-1"}, "", 2},
    {"MinusTwelve", {"-", "-1", "-12"}, "-12", 2},
    {"PlusSign", {"+", "+7"}, "+7", 1},
    {"LeadingBlank", {"5", " 5"}, "5", 1},
    {"Hex", {"0", "0x", "0x1"}, "0", 2},
    {"Emptied", {"9", ""}, "", 0},
    {"TooBigForAnInt", {"9", "2147483648"}, "9", 1},
};

// googletest builds test names from this, so the names in the table must be unique and made of
// letters and digits.
std::string typingName(const ::testing::TestParamInfo<TTyping>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, NumberCheck, ::testing::ValuesIn(kTypings), typingName);
INSTANTIATE_TEST_SUITE_P(Table, EnergyCheck, ::testing::ValuesIn(kTypings), typingName);

TEST_F(RosterTest, PassingTheLimitEarlierInTheRosterEmptiesTheLaterEntryAndTheEditedOne) {
    // Selecting a.dll first puts it at the head of the roster, still without a number; b.dll and
    // c.dll then bring the total to 190.
    select("a.dll");
    addWithNumber("b.dll", "150");
    addWithNumber("c.dll", "40");
    select("a.dll");
    ASSERT_TRUE(messages.shown.empty());

    // "2" makes 192 and passes. "20" gives running totals of 20, 170 and 210, so c.dll is the
    // entry that passes 200 and loses its number. The edited a.dll is emptied along with it, but
    // only one message appears.
    typeNumber("20");

    EXPECT_EQ(messages.shown, std::vector<TShown>{kLimit});
    EXPECT_EQ(numberOf("a.dll"), "");
    EXPECT_EQ(numberOf("b.dll"), "150");
    EXPECT_EQ(numberOf("c.dll"), "");
    EXPECT_EQ(dialog.num, "");
}

TEST_F(RosterTest, PassingTheLimitAtTheEditedEntryEmptiesItAndTheBox) {
    select("a.dll");
    addWithNumber("b.dll", "150");
    select("c.dll");

    // "6" makes 156, then "60" makes 210 at c.dll itself. The entry over the limit is also the
    // edited one, and it is reported once.
    typeNumber("60");

    EXPECT_EQ(messages.shown, std::vector<TShown>{kLimit});
    EXPECT_EQ(numberOf("b.dll"), "150");
    EXPECT_EQ(numberOf("c.dll"), "");
    EXPECT_EQ(dialog.num, "");
}

TEST_F(RosterTest, EveryEntryFromTheOneThatPassesTheLimitOnLosesItsNumberWithAMessageEach) {
    select("a.dll");
    addWithNumber("b.dll", "100");
    addWithNumber("c.dll", "50");
    addWithNumber("d.dll", "40");
    addWithNumber("e.dll", "4");  // 200 in all before a is edited
    select("a.dll");

    // The other entries add up to 194, so "6" makes exactly 200 and brings no message. "60" gives
    // running totals of 60, 160, 210, 250 and 254, so c.dll, d.dll and e.dll each bring a message.
    // The edited a.dll is emptied without one of its own.
    typeNumber("60");

    // The walk's running total is not lowered when an entry is emptied, so
    // d and e are dropped although 100 + 40 + 4 would fit.
    EXPECT_EQ(messages.shown, std::vector<TShown>(3, kLimit));
    EXPECT_EQ(numberOf("a.dll"), "");
    EXPECT_EQ(numberOf("b.dll"), "100");
    EXPECT_EQ(numberOf("c.dll"), "");
    EXPECT_EQ(numberOf("d.dll"), "");
    EXPECT_EQ(numberOf("e.dll"), "");
}

TEST_F(RosterTest, ExactlyTwoHundredIsWithinTheLimit) {
    select("a.dll");
    addWithNumber("b.dll", "150");
    select("a.dll");
    // "5" makes 155 and "50" makes 200; only a total above 200 is refused.
    typeNumber("50");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(numberOf("a.dll"), "50");
}

TEST_F(RosterTest, ANegativeNumberLowersTheTotal) {
    // The text is set in one change because a lone "-" would bring a message. The running totals
    // are then -50, 100 and 200, although the two positive numbers alone make 250.
    addWithNumber("a.dll", "-50");
    addWithNumber("b.dll", "150");
    addWithNumber("c.dll", "100");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(numberOf("c.dll"), "100");
}

TEST_F(RosterTest, EverySelectionOnceTheRosterExistsResetsSlotsUpTo199) {
    select("a.dll");
    for (const char* file : {"b.dll", "a.dll"}) {  // a new file, then a known one
        // The table is filled again for each file, since the selection before has just cleared it.
        fillTable();
        select(file);
        for (int slot = 0; slot < kMaxRobots; ++slot) {
            const TRobot& robot = world->robots[slot];
            // ASSERT stops at the first wrong slot instead of reporting up to 200 of them.
            ASSERT_EQ(robot.colour, 0) << file << " slot " << slot;
            ASSERT_EQ(robot.charge, 0.0f) << file << " slot " << slot;
            ASSERT_EQ(robot.brain.memory[0].i, 0) << file << " slot " << slot;
            ASSERT_EQ(robot.brain.sendist, 50000.0f) << file << " slot " << slot;
            ASSERT_EQ(robot.x, 100.0f + slot) << file << " slot " << slot;  // reset keeps the place
        }
        // The slot after the last robot lies outside the reset and must keep all that fillTable
        // wrote.
        const TRobot& last = world->robots[kMaxRobots];
        EXPECT_EQ(last.colour, 0x0000FF) << file;
        EXPECT_EQ(last.brain.memory[0].i, 42) << file;
        EXPECT_EQ(last.charge, 7.0f) << file;
    }
}

TEST_F(RosterTest, AFileBeyondTheTwoHundredthIsRefusedWithEditingDisabled) {
    for (int i = 0; i < kKinds; ++i) select("f" + std::to_string(i) + ".dll");
    // The number also serves as a mark: it shows later that the refused click left this entry
    // alone.
    setNumber("1");  // the 200th entry is being edited
    ASSERT_EQ(roster.size(), kKinds);
    ASSERT_TRUE(messages.shown.empty());
    // Filled only now, because each selection after the first resets the table.
    fillTable();

    select("extra.dll");

    EXPECT_EQ(roster.size(), kKinds);
    EXPECT_EQ(entry("extra.dll"), nullptr);
    EXPECT_EQ(messages.shown, std::vector<TShown>{kLimit});
    EXPECT_FALSE(dialog.editing);
    EXPECT_EQ(dialog.num, "");
    EXPECT_EQ(dialog.nrg, "");
    EXPECT_EQ(dialog.colour, "");
    EXPECT_FALSE(dialog.source);
    // The refused click still resets slots 0 to 199, like any other selection once a roster
    // exists.
    EXPECT_EQ(world->robots[0].colour, 0);
    EXPECT_EQ(world->robots[kMaxRobots - 1].colour, 0);
    EXPECT_EQ(world->robots[kMaxRobots].colour, 0x0000FF);
    EXPECT_EQ(numberOf("f199.dll"), "1");  // emptying the box wrote into no entry

    // A known file can still be selected and edited.
    select("f199.dll");
    // Refusing a file disables editing only until a known file is selected, which also brings its
    // stored number back into the box.
    EXPECT_TRUE(dialog.editing);
    EXPECT_EQ(dialog.num, "1");
    EXPECT_EQ(roster.size(), kKinds);
}

}  // namespace
}  // namespace quarvex
