/*
 * Opens a battle file just long enough to gather what the list shows of it, then formats that as
 * text in a separate step that needs no file. A read error becomes part of the summary instead of
 * reaching the caller, so one bad file still gets its line.
 */
#include "replay_viewer/battle_summary.h"

#include <QFileInfo>
#include <QStringList>

#include "replay/replay_error.h"
#include "replay/replay_file.h"
#include "view/shown_text.h"

namespace quarvex::replay {

TBattleSummary summarise(const QString& path) {
    TBattleSummary summary;
    // Looked at before the file is opened here: a reader makes a log too.
    const bool writerOpen = QFileInfo::exists(path + QStringLiteral("-wal"));
    try {
        const TReplayFile file(path.toStdString());
        QStringList names;
        for (const TReplayKind& kind : file.header().kinds) names << view::shownText(kind.name);
        summary.kinds = names.join(QStringLiteral(", "));
        summary.ticks = file.tickCount();
        // A file without ticks has no last cycle to ask for and shows 0.
        summary.lastCycle = summary.ticks > 0 ? file.cycleAt(summary.ticks - 1) : 0;
        bool ended = false;
        for (const TReplayEvent& e : file.events()) ended = ended || e.type == TEventType::End;
        // At most one of the two flags is set, and neither once an End event is found; the
        // writer's log only decides between them when there is none.
        summary.recording = !ended && writerOpen;
        summary.unfinished = !ended && !writerOpen;
        // The ranking may be empty even after an end, and then no winner is named.
        if (ended && !file.ranking().empty()) summary.winner = view::shownText(file.ranking().front().kind);
    } catch (const TReplayError& e) {
        summary.problem = QString::fromStdString(e.what());
    }
    return summary;
}

QString summaryLine(const QString& fileName, const TBattleSummary& summary) {
    // A problem replaces the whole summary, since the other fields may not have been filled.
    if (!summary.problem.isEmpty()) return QStringLiteral("%1   (illeggibile: %2)").arg(fileName, summary.problem);
    // Long names are cut, so that the length and the winner stay in view;
    // the whole line is the item's tooltip.
    QString kinds = summary.kinds;
    // One character is given up for the ellipsis: 100 characters become 79 plus the ellipsis, 80
    // in all.
    if (kinds.size() > kShownKindsChars) kinds = kinds.left(kShownKindsChars - 1) + QChar(0x2026);
    QString line = QStringLiteral("%1\n    %2   ·   %3 cicli").arg(fileName, kinds).arg(summary.lastCycle);
    if (summary.recording)
        line += QStringLiteral("   ·   ● in registrazione");
    else if (summary.unfinished)
        line += QStringLiteral("   ·   interrotta");
    else if (!summary.winner.isEmpty())
        line += QStringLiteral("   ·   vince %1").arg(summary.winner);
    return line;
}

}  // namespace quarvex::replay
