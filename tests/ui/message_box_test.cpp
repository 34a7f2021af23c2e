// The boxes the program's messages are shown in: one OK button, no icon,
// and wide enough for the window manager to show the caption whole, often
// a plug-in's file name.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>
#include <algorithm>

#include "ui/message_boxes.h"

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void captionFits_data();
    void captionFits();
};

void MessageBoxTest::captionFits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("warning") << QStringLiteral("Carattere invalido!") << QStringLiteral("Warning!");
    QTest::newRow("message") << QStringLiteral("Nulla da creare!") << QStringLiteral("Messaggio!");
    QTest::newRow("file name") << QStringLiteral("La dll su riportata non e' di tipo Quarvex!")
                               << QStringLiteral("a_rather_long_plugin_file_name_for_testing.so");
    QTest::newRow("longest file name") << QStringLiteral("Carattere invalido!")
                                       << QString(252, QLatin1Char('W')) + QStringLiteral(".so");
}

void MessageBoxTest::captionFits() {
    QFETCH(QString, text);
    QFETCH(QString, caption);
    const auto box = quarvex::ui::makeMessageBox(text, caption);
    QCOMPARE(box->windowTitle(), caption);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);

    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // Title bars set their caption in a bold face beside three buttons of
    // some 16 pixels at least; never wider than the screen.
    QFont bold = box->font();
    bold.setBold(true);
    const int screen = box->screen()->availableGeometry().width();
    const int needed = QFontMetrics(bold).horizontalAdvance(caption) + 3 * 16;
    QVERIFY2(box->width() >= std::min(needed, screen * 3 / 4),
             qPrintable(QStringLiteral("%1 px wide, the caption needs %2").arg(box->width()).arg(needed)));
    QVERIFY(box->width() <= screen);
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
