// One line about a recorded battle for the list of battles: its kinds, its
// length, its winner, and whether it is still being recorded.
#pragma once

#include <QString>

namespace quarvex::replay {

struct TBattleSummary {
    QString kinds;  // the kinds' names, comma separated
    int ticks = 0;
    int32_t lastCycle = 0;
    QString winner;  // the first of the ranking, empty when none yet
    // No end recorded, and a writer has the file open (its write-ahead log
    // is there): the battle goes on, or its program died.
    bool recording = false;
    bool unfinished = false;  // no end recorded, nobody writing: left off (a new battle began)
    QString problem;          // the file cannot be read: why; the rest is empty
};

TBattleSummary summarise(const QString& path);

// The list's text for it: the file's name, then the summary, the kinds'
// names cut to kShownKindsChars characters.
inline constexpr int kShownKindsChars = 80;
QString summaryLine(const QString& fileName, const TBattleSummary& summary);

}  // namespace quarvex::replay
