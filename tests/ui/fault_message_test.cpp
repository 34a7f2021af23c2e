// A plug-in whose mind crashes, picked in the New dialog beside the sample
// mind: the program keeps running, says so once per library and run with the
// plug-in's name as caption, and the other kind's robots go on moving.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "plugin/guard/mind_fault.h"
#include "recorder.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

class FaultMessageTest : public QObject {
    Q_OBJECT
private slots:
    void crashingMindIsReportedOncePerRun();
};

void FaultMessageTest::crashingMindIsReportedOncePerRun()
{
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

    const TMessageRecorder::Message fault{quarvex::kMindFaultMessage, "null_mind.so"};
    const auto runTicks = [&](int ticks) {
        for (int t = 0; t < ticks; ++t)
            QTest::mouseClick(step, Qt::LeftButton);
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
        grelloxMoved = grelloxMoved || form.world().robots[k].brain.vel != 0.0f || form.world().robots[k].x != 5.0f + 25.0f * k;
    QVERIFY(grelloxMoved);

    // A new population starts a new worker for the faulted library, which
    // faults again and is reported again: once per run.
    QTest::mouseClick(newButton, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);
    runTicks(30);
    QCOMPARE(messages.messages, (std::vector<TMessageRecorder::Message>{fault, fault}));
}

QTEST_MAIN(FaultMessageTest)
#include "fault_message_test.moc"
