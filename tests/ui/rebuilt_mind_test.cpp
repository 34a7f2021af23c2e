// A plug-in rebuilt while the program runs: the next OK of the New dialog
// loads the new build in a new worker, so its new behaviour shows; an
// unchanged one keeps its worker, and with it its variables.
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "recorder.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

class RebuiltMindTest : public QObject {
    Q_OBJECT
private slots:
    void nextOkLoadsTheRebuild_data();
    void nextOkLoadsTheRebuild();
};

namespace {

// Replaces `target` by a copy of `build` the way a build does: `inPlace`
// rewrites the file itself, otherwise a new file is renamed over it.
bool rebuild(const QString& build, const QString& target, bool inPlace) {
    QFile source(build);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = source.readAll();
    if (inPlace) {
        QFile out(target);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    }
    const QString fresh = target + QStringLiteral(".new");
    QFile out(fresh);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return false;
    out.close();
    return std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) == 0;
}

}  // namespace

void RebuiltMindTest::nextOkLoadsTheRebuild_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("renamed over") << false;
    QTest::newRow("written in place") << true;
}

void RebuiltMindTest::nextOkLoadsTheRebuild() {
    QFETCH(bool, inPlace);
    QTemporaryDir folder;
    const QString plugin = folder.filePath(QStringLiteral("pace.so"));
    QVERIFY(QFile::copy(QStringLiteral(QUARVEX_PACE0_PATH), plugin));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* step = form.findChild<QToolButton*>(QStringLiteral("StepButton"));
    TNewDialog* dialog = form.newDialog();

    // Places one robot of pace.so and returns how far it went in ten ticks.
    const auto battle = [&](bool choose) {
        form.NewButtonClick();
        if (choose) {
            auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            dialog->findChild<QLineEdit*>(QStringLiteral("numedit"))->setText(QStringLiteral("1"));
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
        // Placed facing a random way, perhaps into the wall beside it: east,
        // into the arena, so that a walker has room to show it walks.
        quarvex::TRobot& robot = form.world().robots[0];
        robot.heading = 0.0f;
        robot.cosdir = 1.0f;
        robot.sindir = 0.0f;
        const float startX = form.world().robots[0].x;
        const float startY = form.world().robots[0].y;
        for (int t = 0; t < 10; ++t) QTest::mouseClick(step, Qt::LeftButton);
        return std::hypot(form.world().robots[0].x - startX, form.world().robots[0].y - startY);
    };

    QCOMPARE(battle(true), 0.0f);
    const std::vector<pid_t> first = form.guardedMinds().workerPids();
    QCOMPARE(battle(false), 0.0f);
    QCOMPARE(form.guardedMinds().workerPids(), first);  // unchanged: the same worker

    QVERIFY(rebuild(QStringLiteral(QUARVEX_PACE3_PATH), plugin, inPlace));
    const float walked = battle(false);
    QVERIFY2(walked > 20.0f, qPrintable(QString::number(walked)));
    QVERIFY(form.guardedMinds().workerPids() != first);
    QVERIFY(messages.messages.empty());
}

QTEST_MAIN(RebuiltMindTest)
#include "rebuilt_mind_test.moc"
