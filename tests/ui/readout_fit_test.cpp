// The windows' text as a user reads it: the stand-in for the layout's font
// keeps the layout's widths, labels stay clear of their read-outs, and the
// longest values the read-outs can show fit whole, inside the window and
// clear of their neighbours.
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "engine/tick.h"
#include "recorder.h"
#include "ui/formstat.h"
#include "ui/general_float.h"
#include "ui/layout_font.h"
#include "ui/mainform.h"
#include "ui/static_text.h"

namespace {

// The read-outs the tick hands the status window for the selected robot.
quarvex::TStatusReadout readoutOf(const quarvex::TWorld& world) {
    quarvex::TFrame frame;
    quarvex::statusRefresh(world, frame);
    return frame.status;
}

// The read-out's whole text fits in the box, and the box ends before `limit`.
void checkFits(const QLabel* readout, int limit) {
    const int advance = readout->fontMetrics().horizontalAdvance(readout->text());
    QVERIFY2(advance <= readout->contentsRect().width(), qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                                                        .arg(readout->objectName(), readout->text())
                                                                        .arg(advance)
                                                                        .arg(readout->contentsRect().width())));
    QVERIFY2(readout->geometry().right() < limit, qPrintable(QStringLiteral("%1 ends at %2, beyond %3")
                                                                 .arg(readout->objectName())
                                                                 .arg(readout->geometry().right())
                                                                 .arg(limit)));
}

// `label` ends with a blank pixel at least before `next` starts.
void checkClear(const QWidget* label, const QWidget* next) {
    QVERIFY2(label->geometry().right() + 1 < next->x(), qPrintable(QStringLiteral("%1 ends at %2, %3 starts at %4")
                                                                       .arg(label->objectName())
                                                                       .arg(label->geometry().right())
                                                                       .arg(next->objectName())
                                                                       .arg(next->x())));
}

// Set narrower than the font's normal width (0 is the font's own, unset).
bool condensed(const QLabel* readout) {
    const int stretch = readout->font().stretch();
    return stretch != 0 && stretch < QFont::Unstretched;
}

QString general(float value) { return QString::fromStdString(quarvex::ui::generalFloat(value, ".")); }

}  // namespace

class ReadoutFitTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fontKeepsTheLayoutWidths_data();
    void fontKeepsTheLayoutWidths();
    void labelsStayClearOfTheirReadouts();
    void statusValuesFitWhole_data();
    void statusValuesFitWhole();
    void shortValuesAreNotCondensed();
    void longCycleStaysClearOfTimer();
    void captionsChangedInPlaceFitAsNew_data();
    void captionsChangedInPlaceFitAsNew();

private:
    QLabel* label(QObject* parent, const char* name) {
        auto* w = parent->findChild<QLabel*>(QLatin1String(name));
        if (!w) qFatal("no label %s", name);
        return w;
    }

    TMessageRecorder messages;
    QTemporaryDir folder;
    std::unique_ptr<TInitForm> form;
};

void ReadoutFitTest::init() {
    form = std::make_unique<TInitForm>(messages, folder.path());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void ReadoutFitTest::cleanup() { form.reset(); }

void ReadoutFitTest::fontKeepsTheLayoutWidths_data() {
    // The New dialog's labels, whose widths the layout gives: the width of
    // each text in the font it was drawn for.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("Numero") << QStringLiteral("Numero") << 37;
    QTest::newRow("Colore") << QStringLiteral("Colore") << 30;
    QTest::newRow("Energia") << QStringLiteral("Energia") << 36;
}

void ReadoutFitTest::fontKeepsTheLayoutWidths() {
    QFETCH(QString, text);
    QFETCH(int, width);
    const QFont font = quarvex::ui::layoutFont();
    // A family that is there: the toolkit's own last resort is much wider.
    const QString family = QFontInfo(font).family();
    QVERIFY2(family == QStringLiteral("MS Sans Serif") || family == QStringLiteral("Liberation Sans"),
             qPrintable(family));
    const int measured = QFontMetrics(font).horizontalAdvance(text);
    QVERIFY2(std::abs(measured - width) <= 3, qPrintable(QStringLiteral("%1 px in %2").arg(measured).arg(family)));
}

void ReadoutFitTest::labelsStayClearOfTheirReadouts() {
    Tstatusform* status = form->statusForm();
    checkClear(label(status, "idlab"), label(status, "idstat"));
    checkClear(label(status, "nrglab"), label(status, "nrgstat"));
    checkClear(label(status, "senlab"), label(status, "senstat"));
    checkClear(label(status, "velabel"), label(status, "velstat"));
    checkClear(label(status, "orlab"), label(status, "orstat"));

    TInitForm* main = form.get();
    checkClear(label(main, "Label1"), label(main, "textciclo"));
    checkClear(label(main, "Label2"), main->findChild<QWidget*>(QStringLiteral("UpDown1")));
    checkClear(label(main, "Label3"), label(main, "robstat"));
}

void ReadoutFitTest::statusValuesFitWhole_data() {
    QTest::addColumn<float>("energy");
    QTest::addColumn<float>("sendist");
    QTest::addColumn<float>("vel");
    QTest::addColumn<float>("ear");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("an energy of a real run") << 1042.7976f << 50000.0f << 2.0f << 0.0f;
    QTest::newRow("15 digits below one") << -0.000123456789f << -2147483648.0f << -1.0f / 3.0f << 0.1f;
    QTest::newRow("exponents") << -1.17549435e-38f << -3.0e9f << -3.40282347e38f << -1.4e-45f;
    QTest::newRow("the largest plain") << 999999986991104.0f << 2147483520.0f << -123456.789f << 1e14f;
    QTest::newRow("infinite and not a number") << -inf << inf << nan << -nan;
}

void ReadoutFitTest::statusValuesFitWhole() {
    QFETCH(float, energy);
    QFETCH(float, sendist);
    QFETCH(float, vel);
    QFETCH(float, ear);
    quarvex::TWorld& world = form->world();
    quarvex::TRobot& robot = world.robots[0];
    robot.colour = 0xFFFFFF;
    robot.energy = energy;
    robot.brain.sendist = sendist;
    robot.brain.vel = vel;
    robot.brain.ear = ear;
    world.selected = 0;
    Tstatusform* status = form->statusForm();
    status->show();
    status->refreshStatus(readoutOf(world));

    // The value whole, not cut.
    QCOMPARE(label(status, "nrgstat")->text(), general(energy));
    QCOMPARE(label(status, "velstat")->text(), general(vel));
    QCOMPARE(label(status, "orstat")->text(), general(ear));
    for (const char* name : {"idstat", "nrgstat", "senstat", "velstat", "orstat"})
        checkFits(label(status, name), status->width());
}

void ReadoutFitTest::shortValuesAreNotCondensed() {
    // Only what does not fit is set narrower.
    quarvex::TWorld& world = form->world();
    world.robots[0].colour = 0xFFFFFF;
    world.robots[0].energy = -1.17549435e-38f;
    world.selected = 0;
    Tstatusform* status = form->statusForm();
    status->refreshStatus(readoutOf(world));
    QVERIFY(condensed(label(status, "nrgstat")));
    world.robots[0].energy = 100.5f;
    status->refreshStatus(readoutOf(world));
    QVERIFY(!condensed(label(status, "nrgstat")));
    QVERIFY(!condensed(label(status, "senstat")));
}

void ReadoutFitTest::longCycleStaysClearOfTimer() {
    TInitForm* main = form.get();
    const QStringList row{"Label1", "textciclo", "Label2", "UpDown1", "timestat", "Label3", "robstat"};
    QList<int> places;
    for (const QString& name : row) places << main->findChild<QWidget*>(name)->x();
    // The layout's places while the values are short.
    QCOMPARE(places, (QList<int>{4, 30, 65, 96, 116, 144, 176}));

    // The longest cycle count there is, shown by a tick; the interval at its
    // widest.
    form->world().cycle = std::numeric_limits<int32_t>::max() - 1;
    form->StepButtonClick();
    auto* up = form->findChild<QToolButton*>(QStringLiteral("btNext"));
    for (int i = 0; i < 60; ++i) QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(label(main, "textciclo")->text(), QStringLiteral("2147483647"));
    QCOMPARE(label(main, "timestat")->text(), QStringLiteral("50"));

    // Whole, at the normal width, each control clear of the next, all of
    // them inside the panel.
    auto* panel = main->findChild<QWidget*>(QStringLiteral("Panel"));
    for (int i = 0; i + 1 < row.size(); ++i) {
        auto* w = main->findChild<QWidget*>(row[i]);
        if (auto* readout = qobject_cast<QLabel*>(w); readout && readout->frameWidth() > 0) {
            checkFits(readout, panel->width());
            QVERIFY(!condensed(readout));
        }
        checkClear(w, main->findChild<QWidget*>(row[i + 1]));
    }
    checkFits(label(main, "robstat"), panel->width());

    // A short count again: back to the layout's places.
    form->world().cycle = 0;
    form->StepButtonClick();
    QCOMPARE(label(main, "textciclo")->text(), QStringLiteral("1"));
    QCOMPARE(label(main, "Label2")->x(), 65);
    QCOMPARE(main->findChild<QWidget*>(QStringLiteral("robstat"))->x(), 176);
}

// A read-out whose caption changes again and again, as the cycle count
// does, keeps a box measured for an earlier text whenever the new one is
// as wide: box, font and text must be those of a read-out made afresh with
// the new text, whatever came before, condensed captions included.
void ReadoutFitTest::captionsChangedInPlaceFitAsNew_data() {
    QTest::addColumn<int>("widthLimit");  // 0: none
    QTest::newRow("room to spare") << 0;
    QTest::newRow("long captions condensed") << 40;
}

void ReadoutFitTest::captionsChangedInPlaceFitAsNew() {
    QFETCH(int, widthLimit);
    QWidget panel;
    panel.setFont(quarvex::ui::layoutFont());
    auto* readout = new TStaticText(QStringLiteral("live"), QStringLiteral("0"), {30, 4}, &panel);
    if (widthLimit > 0) readout->setWidthLimit(widthLimit);
    // Counting up through the lengths, and jumping about among them.
    QStringList captions;
    for (int n = 0; n < 1200; ++n) captions << QString::number(n);
    for (int n = 99990; n < 100010; ++n) captions << QString::number(n);
    std::mt19937 random(5u);
    for (int i = 0; i < 400; ++i)
        captions << QString::number(random() >> (random() % 31)) << QStringLiteral("1.5") << QStringLiteral("-7");
    for (const QString& caption : captions) {
        readout->setCaption(caption);
        TStaticText fresh(QStringLiteral("fresh"), caption, {30, 4}, &panel);
        if (widthLimit > 0) fresh.setWidthLimit(widthLimit);
        // Unset (0) and 100 are both the normal width.
        const auto stretch = [](const QLabel& l) { return l.font().stretch() == 0 ? 100 : l.font().stretch(); };
        if (readout->geometry() != fresh.geometry() || stretch(*readout) != stretch(fresh))
            QFAIL(qPrintable(QStringLiteral("\"%1\": box %2 x %3, stretch %4; made afresh %5 x %6, stretch %7")
                                 .arg(caption)
                                 .arg(readout->width())
                                 .arg(readout->height())
                                 .arg(readout->font().stretch())
                                 .arg(fresh.width())
                                 .arg(fresh.height())
                                 .arg(fresh.font().stretch())));
        QCOMPARE(readout->text(), caption);
    }
}

QTEST_MAIN(ReadoutFitTest)
#include "readout_fit_test.moc"
