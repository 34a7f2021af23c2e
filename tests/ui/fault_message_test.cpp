// A plug-in whose mind crashes, picked in the New dialog beside the sample
// mind: the program keeps running, says so once per library and run with the
// plug-in's name as caption, and the other kind's robots go on moving.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "plugin/mind_fault.h"
#include "recorder.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

class FaultMessageTest : public QObject {
    Q_OBJECT
private slots:
    void crashingMindIsReportedOncePerRun();
    void windowLivesWhileALibraryLoads();
    void faultedKindRanksLastInTheRankingWindow();
    void missingWorkerRefusesTheBattle();
};

namespace {

// Picks file in the New dialog with a number of robots, a colour and an
// energy.
void choose(TNewDialog* dialog, const QString& file, const QString& number, const QString& colourName,
            const QString& energy) {
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    const QRect r = list->visualItemRect(list->findItems(file, Qt::MatchExactly).first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("numedit")), number);
    auto* nrg = dialog->findChild<QLineEdit*>(QStringLiteral("nrgedit"));
    nrg->clear();
    QTest::keyClicks(nrg, energy);
    auto* colour = dialog->findChild<QComboBox*>(QStringLiteral("ComboColor"));
    colour->setCurrentIndex(colour->findText(colourName));
}

}  // namespace

// The crashing kind's robots stand still and may well outlive the sample
// mind's; the ranking window puts it last all the same.
void FaultMessageTest::faultedKindRanksLastInTheRankingWindow() {
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox.so")));
    QVERIFY(QFile::copy(QStringLiteral(QUARVEX_NULL_MIND_PATH), folder.filePath(QStringLiteral("null_mind.so"))));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("NewButton")), Qt::LeftButton);
    TNewDialog* dialog = form.newDialog();
    // Given more energy, the still robots outlive the sample mind's.
    choose(dialog, QStringLiteral("null_mind.so"), QStringLiteral("3"), QStringLiteral("Blu"), QStringLiteral("100"));
    choose(dialog, QStringLiteral("grellox.so"), QStringLiteral("3"), QStringLiteral("Rosso"), QStringLiteral("3"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);

    auto* step = form.findChild<QToolButton*>(QStringLiteral("StepButton"));
    QWidget* ranking = form.findChild<QWidget*>(QStringLiteral("formclass"));
    QVERIFY(ranking);
    for (int t = 0; t < 5000 && !ranking->isVisible(); ++t) QTest::mouseClick(step, Qt::LeftButton);
    QVERIFY2(ranking->isVisible(), "the run did not end");
    // By the world's own ranking the still kind won.
    QCOMPARE(form.world().classifica.kind[0], std::string("null_mind.so"));
    const auto row = [&](int k) { return ranking->findChild<QLabel*>(QStringLiteral("Label%1").arg(k + 9))->text(); };
    QCOMPARE(row(0), QStringLiteral("grellox.so"));
    QCOMPARE(row(1), QStringLiteral("null_mind.so"));
    QCOMPARE(row(2), QString());
}

// Without its worker program the host cannot run a library: the message box
// names what is missing and neither Play nor Step starts the battle. The
// worker is looked for beside the program, so the test runs a copy of
// itself from a folder without one.
void FaultMessageTest::missingWorkerRefusesTheBattle() {
    const QString self = QCoreApplication::applicationFilePath();
    if (QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/quarvex-mindhost"))) {
        QTemporaryDir alone;
        const QString copy = alone.filePath(QStringLiteral("fault_message_test"));
        QVERIFY(QFile::copy(self, copy));
        QProcess child;
        child.start(copy, {QStringLiteral("missingWorkerRefusesTheBattle")});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError())));
        return;
    }
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox.so")));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("NewButton")), Qt::LeftButton);
    TNewDialog* dialog = form.newDialog();
    choose(dialog, QStringLiteral("grellox.so"), QStringLiteral("4"), QStringLiteral("Rosso"), QStringLiteral("1000"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QCOMPARE(messages.messages.size(), std::size_t{1});
    QVERIFY2(messages.messages[0].text.find("cannot start the mind worker") != std::string::npos,
             messages.messages[0].text.c_str());
    QVERIFY(messages.messages[0].text.find("quarvex-mindhost") != std::string::npos);
    QCOMPARE(messages.messages[0].caption, std::string("grellox.so"));

    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("StepButton")), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("PlayButton")), Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(form.world().cycle, 0);
    QVERIFY(!form.findChild<QWidget*>(QStringLiteral("formclass"))->isVisible());
}

void FaultMessageTest::crashingMindIsReportedOncePerRun() {
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox.so")));
    QVERIFY(QFile::copy(QStringLiteral(QUARVEX_NULL_MIND_PATH), folder.filePath(QStringLiteral("null_mind.so"))));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto* newButton = form.findChild<QToolButton*>(QStringLiteral("NewButton"));
    auto* step = form.findChild<QToolButton*>(QStringLiteral("StepButton"));
    QTest::mouseClick(newButton, Qt::LeftButton);
    TNewDialog* dialog = form.newDialog();
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    auto* number = dialog->findChild<QLineEdit*>(QStringLiteral("numedit"));
    auto* colour = dialog->findChild<QComboBox*>(QStringLiteral("ComboColor"));
    const auto choose = [&](const QString& file, const QString& colourName) {
        const QRect r = list->visualItemRect(list->findItems(file, Qt::MatchExactly).first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClicks(number, QStringLiteral("5"));
        colour->setCurrentIndex(colour->findText(colourName));
    };
    choose(QStringLiteral("grellox.so"), QStringLiteral("Rosso"));
    choose(QStringLiteral("null_mind.so"), QStringLiteral("Blu"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKButton"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(messages.messages.empty());
    QCOMPARE(quarvex::robotCount(form.world()), 10);

    // The message, and why on a line of its own.
    const TMessageRecorder::Message fault{std::string(quarvex::kMindFaultMessage) + "\nSIGSEGV", "null_mind.so"};
    const auto runTicks = [&](int ticks) {
        for (int t = 0; t < ticks; ++t) QTest::mouseClick(step, Qt::LeftButton);
    };
    const float placedX = form.world().robots[5].x;  // the first crashing robot
    runTicks(30);
    QCOMPARE(messages.messages, std::vector<TMessageRecorder::Message>{fault});
    QCOMPARE(quarvex::robotCount(form.world()), 10);
    // The crashing kind writes nothing: it stands where it was placed. The
    // sample mind walks on.
    QCOMPARE(form.world().robots[5].x, placedX);
    bool grelloxMoved = false;
    for (int k = 0; k < 5; ++k)
        grelloxMoved =
            grelloxMoved || form.world().robots[k].brain.vel != 0.0f || form.world().robots[k].x != 5.0f + 25.0f * k;
    QVERIFY(grelloxMoved);

    // A new population starts a new worker for the faulted library, which
    // faults again and is reported again: once per run.
    QTest::mouseClick(newButton, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);
    runTicks(30);
    QCOMPARE(messages.messages, (std::vector<TMessageRecorder::Message>{fault, fault}));
}

QTEST_MAIN(FaultMessageTest)
// A library that takes seconds to load: meanwhile the program's events are
// handled (a timer fires, the window could repaint), but the clock does not
// tick into the half-populated arena, and clicks wait.
void FaultMessageTest::windowLivesWhileALibraryLoads() {
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox.so")));
    QVERIFY(
        QFile::copy(QStringLiteral(QUARVEX_SLOW_LOAD_MIND_PATH), folder.filePath(QStringLiteral("slow_load_mind.so"))));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("NewButton")), Qt::LeftButton);
    TNewDialog* dialog = form.newDialog();
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKButton"));
    const auto choose = [&](const QString& file) {
        const QRect r = list->visualItemRect(list->findItems(file, Qt::MatchExactly).first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("numedit")), QStringLiteral("3"));
    };
    // A battle is running when the user populates a new arena.
    choose(QStringLiteral("grellox.so"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("PlayButton")), Qt::LeftButton);
    QTRY_VERIFY(form.world().cycle > 5);
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("NewButton")), Qt::LeftButton);
    choose(QStringLiteral("slow_load_mind.so"));

    bool okReturned = false, firedWhileLoading = false;
    int32_t cycleWhenFired = -1;
    QTimer::singleShot(300, &form, [&] {
        firedWhileLoading = !okReturned;
        cycleWhenFired = form.world().cycle;
    });
    const int32_t cycleBefore = form.world().cycle;
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(ok, Qt::LeftButton);
    okReturned = true;
    QVERIFY(took.elapsed() >= 1000);
    QVERIFY(firedWhileLoading);
    QCOMPARE(cycleWhenFired, cycleBefore);  // no tick into the half-populated arena
    QVERIFY(messages.messages.empty());
    QCOMPARE(quarvex::robotCount(form.world()), 6);
}

#include "fault_message_test.moc"
