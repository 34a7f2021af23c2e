// Renders the picture for the documentation: a three-kind battle set up
// through the New dialog, run for some ticks, with one robot selected.
// Usage: ui_arena_screenshot <out.png> [ticks]
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cstdio>

#include "recorder.h"
#include "ui/file_list_box.h"
#include "ui/formstat.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

// Drives the real main window from start to finish: it copies three libraries into a temporary
// folder, fills the New dialog through simulated input, steps the battle by hand, selects a robot
// and saves a grab of the window. Ticks come from the Step handler, so their number does not
// depend on timing. The exit code is 2 for a missing argument, 1 when setup or saving fails and 0
// once the picture is written.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png [ticks]\n", argv[0]);
        return 2;
    }
    // Text that is not a number gives 0: the loop below then runs no tick, and only the step after
    // the selection does.
    const int ticks = argc > 2 ? std::atoi(argv[2]) : 60;

    QTemporaryDir folder;
    const QStringList files{"grellox.so", "grellox2.so", "grellox3.so"};
    for (const QString& f : files)
        if (!copyGrellox(folder, f)) return 1;
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    form.NewButtonClick();
    TNewDialog* dialog = form.newDialog();
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("ComboColor"));
    const QStringList colours{"Rosso", "Azzurro", "Giallo"};
    const QStringList numbers{"20", "20", "12"};
    for (int i = 0; i < files.size(); ++i) {
        const QRect r = list->visualItemRect(list->findItems(files[i], Qt::MatchExactly).first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("numedit")), numbers[i]);
        combo->setCurrentIndex(combo->findText(colours[i]));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("nrgedit")), QStringLiteral("300"));
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);

    for (int i = 0; i < ticks; ++i) form.StepButtonClick();
    // Select the robot nearest the middle of the arena, as a click would.
    const quarvex::TWorld& w = form.world();
    int best = 0;
    // Larger than any squared distance in the arena, so the first robot always replaces it.
    // Squares are enough for comparing: a robot at (260, 184) scores 9 + 16 = 25. On a tie the
    // earlier robot stays.
    double bestD = 1e18;
    for (int i = 0; i < quarvex::robotCount(w); ++i) {
        const double dx = w.robots[i].x - 257, dy = w.robots[i].y - 180;
        if (dx * dx + dy * dy < bestD) {
            bestD = dx * dx + dy * dy;
            best = i;
        }
    }
    // Robot coordinates serve unchanged as window coordinates, cut to whole pixels.
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(int(w.robots[best].x), int(w.robots[best].y)));
    // One more tick follows the click, so the default of 60 ends after 61 steps.
    form.StepButtonClick();
    QTest::qWait(50);

    const bool ok = form.grab().save(QString::fromLocal8Bit(argv[1]));
    std::printf("cycle %d, %d robots, selected %d: %s\n", w.cycle, quarvex::robotCount(w), w.selected,
                ok ? "saved" : "not saved");
    return ok ? 0 : 1;
}
