// The program's drawing key: off at start, the arena as without it; Ctrl+D
// draws every robot's shapes over the arena on screen and the selected
// robot's text at its foot, never into the arena's own picture; a second
// Ctrl+D takes them away.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "recorder.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"
#include "view/arena_canvas.h"

class MindDrawingTest : public QObject {
    Q_OBJECT
private slots:
    void theKeyTogglesTheDrawingOverTheArena();
};

void MindDrawingTest::theKeyTogglesTheDrawingOverTheArena() {
    QTemporaryDir folder;
    QVERIFY(QFile::copy(QStringLiteral(QUARVEX_DRAWING_MIND_PATH), folder.filePath(QStringLiteral("drawing.so"))));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TNewDialog* dialog = form.newDialog();
    form.NewButtonClick();
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    dialog->findChild<QLineEdit*>(QStringLiteral("numedit"))->setText(QStringLiteral("5"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QCOMPARE(quarvex::robotCount(form.world()), 5);
    // Placed facing random ways along the arena's top, where a circle ahead
    // of a robot facing up would lie under the toolbar: all face down.
    for (int i = 0; i < 5; ++i) {
        quarvex::TRobot& robot = form.world().robots[i];
        robot.heading = 1.5707964f;
        robot.cosdir = 0.0f;
        robot.sindir = 1.0f;
    }
    const quarvex::TRobot& first = form.world().robots[0];
    form.FormMouseDown(int(first.x), int(first.y));
    QCOMPARE(form.world().selected, 0);

    // What the window shows of the arena, and the arena's own picture.
    const QRect arena(0, 25, form.width(), form.height() - 25);
    const auto screen = [&] { return form.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(arena); };
    const auto picture = [&] { return form.arenaImage().convertToFormat(QImage::Format_RGB32).copy(arena); };
    QVERIFY(!form.drawsMinds());
    form.StepButtonClick();
    QCOMPARE(screen(), picture());
    QVERIFY(form.shownDrawings().robots.empty());

    // OK hands the keys back to the main window.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(form.drawsMinds());
    // Paused, the key shows the last tick's drawing at once.
    QCOMPARE(form.shownDrawings().robots.size(), size_t(5));
    QCOMPARE(QString::fromStdString(form.selectedText()).isEmpty(), false);
    QVERIFY(screen() != picture());
    form.StepButtonClick();
    QCOMPARE(form.shownDrawings().robots.size(), size_t(5));
    const QString text = QString::fromStdString(form.selectedText());
    QVERIFY2(text == QStringLiteral("seeing") || text == QStringLiteral("searching"), qPrintable(text));
    const QImage on = screen(), under = picture();
    QVERIFY(on != under);
    // The mind draws a green circle 10 ahead of and 5 to the left of each
    // robot (drawing_mind.c): on screen there, and only on screen.
    const QRgb green = quarvex::view::TArenaCanvas::colourOf(0x00FF00).rgb() | 0xFF000000u;
    int inside = 0;
    for (const quarvex::TMindDrawing& d : form.shownDrawings().robots) {
        const quarvex::TDebugShape& circle = d.shapes.back();
        QCOMPARE(circle.kind, quarvex::TShapeKind::circle);
        // Cut off by the arena's edge, above all the toolbar's strip.
        if (!arena.adjusted(6, 6, -6, -6).contains(QPoint(int(circle.x1), int(circle.y1)))) continue;
        ++inside;
        int drawn = 0;
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx) {
                const QPoint p(int(circle.x1) + dx, int(circle.y1) + dy - 25);
                if (on.valid(p) && (on.pixel(p) | 0xFF000000u) == green && (under.pixel(p) | 0xFF000000u) != green)
                    ++drawn;
            }
        QVERIFY2(drawn >= 8, qPrintable(QStringLiteral("slot %1: %2 pixels").arg(d.slot).arg(drawn)));
    }
    QVERIFY(inside > 0);
    // Everything that differs is a shape's colour or the text's line at the foot.
    const QRgb red = quarvex::view::TArenaCanvas::colourOf(0x0000FF).rgb() | 0xFF000000u;
    const int textTop = on.height() - form.fontMetrics().height() - 2;
    for (int y = 0; y < textTop; ++y)
        for (int x = 0; x < on.width(); ++x)
            if (on.pixel(x, y) != under.pixel(x, y)) {
                const QRgb p = on.pixel(x, y) | 0xFF000000u;
                QVERIFY2(p == green || p == red, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }

    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(!form.drawsMinds());
    QVERIFY(form.selectedText().empty());
    QCOMPARE(screen(), picture());
}

QTEST_MAIN(MindDrawingTest)
#include "mind_drawing_test.moc"
