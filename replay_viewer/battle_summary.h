// One line about a recorded battle for the list of battles: its kinds, its
// length, its winner, and whether it is still being recorded.
#pragma once

#include <QString>

namespace quarvex::replay {

struct TBattleSummary {
    QString kinds;  // the kinds' names, comma separated
    int ticks = 0;
    int32_t lastCycle = 0;
    QString winner;          // the first of the ranking, empty when none yet
    bool recording = false;  // no end recorded: the battle goes on (or its program died)
    QString problem;         // the file cannot be read: why; the rest is empty
};

TBattleSummary summarise(const QString& path);

// The list's text for it: the file's name, then the summary.
QString summaryLine(const QString& fileName, const TBattleSummary& summary);

}  // namespace quarvex::replay
