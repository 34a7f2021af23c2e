// A whole battle through the windows: the sample mind picked in the New
// dialog under two names, twenty robots in two colours, stepped until the
// run ends, the ranking naming both kinds.
#include <sched.h>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "plugin/guard/guarded_minds.h"
#include "recorder.h"
#include "ui/classform.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

class FirstBattleTest : public QObject {
    Q_OBJECT
private slots:
    void battleToTheEnd();
};

void FirstBattleTest::battleToTheEnd() {
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox.so")));
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox2.so")));
    // The program lists the working directory.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    TMessageRecorder messages;
    TInitForm form(messages, QDir::currentPath());
    QDir::setCurrent(previous);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("NewButton")), Qt::LeftButton);
    TNewDialog* dialog = form.newDialog();
    QVERIFY(dialog->isVisible());
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    auto* number = dialog->findChild<QLineEdit*>(QStringLiteral("numedit"));
    auto* energy = dialog->findChild<QLineEdit*>(QStringLiteral("nrgedit"));
    auto* colour = dialog->findChild<QComboBox*>(QStringLiteral("ComboColor"));
    const auto choose = [&](const QString& file, const QString& colourName) {
        const QRect r = list->visualItemRect(list->findItems(file, Qt::MatchExactly).first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClicks(number, QStringLiteral("10"));
        colour->setCurrentIndex(colour->findText(colourName));
        QTest::keyClicks(energy, QStringLiteral("100"));
    };
    choose(QStringLiteral("grellox.so"), QStringLiteral("Rosso"));
    choose(QStringLiteral("grellox2.so"), QStringLiteral("Blu"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QVERIFY(messages.messages.empty());
    QCOMPARE(quarvex::robotCount(form.world()), 20);

    // 100 energy runs out within 500 ticks even for a robot that never
    // fights; attacks only shorten the run.
    auto* step = form.findChild<QToolButton*>(QStringLiteral("StepButton"));
    int ticks = 0;
    while (!form.formClass()->isVisible() && ticks < 2000) {
        QTest::mouseClick(step, Qt::LeftButton);
        ++ticks;
    }
    QVERIFY(form.formClass()->isVisible());
    QCOMPARE(quarvex::robotCount(form.world()), 0);
    // Stepped, then ended: nobody waits for the workers, which are stopped
    // (each step let them go on for its tick).
    auto* guard = dynamic_cast<quarvex::TGuardedMinds*>(&form.minds());
    QVERIFY(guard);
    QCOMPARE(guard->workerPids().size(), size_t(2));
    // The window's thread and its workers share one core: a tick's hand-off
    // never wakes another.
    cpu_set_t window;
    QCOMPARE(sched_getaffinity(0, sizeof window, &window), 0);
    QCOMPARE(CPU_COUNT(&window), 1);
    for (const pid_t pid : guard->workerPids()) {
        cpu_set_t worker;
        QCOMPARE(sched_getaffinity(pid, sizeof worker, &worker), 0);
        QVERIFY(CPU_EQUAL(&window, &worker));
    }
    const auto stopped = [](pid_t pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'T';
    };
    for (const pid_t pid : guard->workerPids()) QVERIFY(QTest::qWaitFor([&] { return stopped(pid); }, 2000));
    QVERIFY(ticks > 10);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("textciclo"))->text(), QString::number(ticks));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("robstat"))->text(), QStringLiteral("0"));

    // Both kinds ranked, the later death first; the other rows empty.
    Tformclass* ranking = form.formClass();
    const auto label = [&](int n) { return ranking->findChild<QLabel*>(QStringLiteral("Label%1").arg(n))->text(); };
    QStringList kinds{label(9), label(10)};
    kinds.sort();
    QCOMPARE(kinds, QStringList({"grellox.so", "grellox2.so"}));
    const int first = label(17).toInt();
    const int second = label(18).toInt();
    QVERIFY(first >= second);
    QVERIFY(second > 0);
    QVERIFY(first <= ticks);
    for (int k = 2; k < 8; ++k) {
        QCOMPARE(label(9 + k), QString());
        QCOMPARE(label(17 + k), QStringLiteral("0"));
    }
}

QTEST_MAIN(FirstBattleTest)
#include "first_battle_test.moc"
