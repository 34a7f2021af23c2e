/*
 * Pins down how colour names turn into packed integers, with red in the low byte, and what the
 * kColours table lists. A parameterised test takes the value apart byte by byte for the known
 * names, a second feeds near misses that must come back as white, and a third compares the table
 * with a fixed list.
 */
#include "setup/colours.h"

#include <gtest/gtest.h>

namespace quarvex {
namespace {

struct TNamedColour {
    const char* name;
    int red, green, blue;
};

void PrintTo(const TNamedColour& colour, std::ostream* os) { *os << colour.name; }

class ColourFromName : public ::testing::TestWithParam<TNamedColour> {};

TEST_P(ColourFromName, StoresRedInTheLowByteAndBlueInTheHighByte) {
    const TNamedColour& colour = GetParam();
    const int32_t value = colourFromName(colour.name);
    EXPECT_EQ(value & 0xFF, colour.red) << colour.name;
    EXPECT_EQ((value >> 8) & 0xFF, colour.green) << colour.name;
    EXPECT_EQ((value >> 16) & 0xFF, colour.blue) << colour.name;
    // Nothing may sit above the blue byte: "Marrone" is 128, 0, 0 and so exactly 0x000080.
    EXPECT_EQ(value >> 24, 0) << colour.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ColourFromName,
                         ::testing::Values(TNamedColour{"Bianco", 255, 255, 255}, TNamedColour{"Giallo", 255, 255, 0},
                                           TNamedColour{"Rosso", 255, 0, 0}, TNamedColour{"Marrone", 128, 0, 0},
                                           TNamedColour{"Azzurro", 0, 255, 255}, TNamedColour{"Blu", 0, 0, 255},
                                           TNamedColour{"Verde", 0, 255, 0}, TNamedColour{"Viola", 255, 0, 255}));

TEST(ColourFromNameOther, AnyOtherTextIsWhite) {
    // Matching is exact, so a change of case or a blank at either end already misses.
    for (const char* text : {"", "rosso", "ROSSO", "Rosso ", " Rosso", "Red", "Grigio", "0x0000FF"}) {
        EXPECT_EQ(colourFromName(text), 0xFFFFFF) << "text \"" << text << "\"";
    }
}

TEST(ColourTable, ListsTheComboItemsInOrderAndNeverBlack) {
    const char* items[] = {"Bianco", "Giallo", "Rosso", "Marrone", "Azzurro", "Blu", "Verde", "Viola"};
    // A fatal check, because the loop indexes items by the table's size.
    ASSERT_EQ(kColours.size(), std::size(items));
    for (std::size_t i = 0; i < kColours.size(); ++i) {
        EXPECT_STREQ(kColours[i].name, items[i]);
        EXPECT_NE(kColours[i].value, 0) << kColours[i].name;  // 0 would mark an empty slot
    }
}

}  // namespace
}  // namespace quarvex
