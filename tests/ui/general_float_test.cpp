// The status window's number format.
#include <QtTest>
#include <cmath>
#include <limits>

#include "ui/general_float.h"

using quarvex::ui::generalFloat;
using quarvex::ui::truncatedInteger;

// Checks how two functions turn floating-point values into text: generalFloat, which writes up to
// 15 significant digits with a given decimal separator, and truncatedInteger, which cuts the
// fraction off. Qt Test runs format and truncated once per row of the _data slot with the same
// name. The functions need no window or application object, hence the appless main at the end.
class GeneralFloatTest : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void truncated_data();
    void truncated();
};

void GeneralFloatTest::format_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");

    // 0.2 is a double, so the subtraction gives about 999.8 in double precision; the cast then
    // picks the nearest single, 999.79998779296875, which 15 digits show as 999.799987792969.
    const float drained = float(1000.0f - 0.2);  // one energy drain, rounded to single
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("zero") << 0.0 << "."
                          << "0";
    // The sign of a negative zero is dropped.
    QTest::newRow("negative zero") << -0.0 << "."
                                   << "0";
    QTest::newRow("thousand") << 1000.0 << "."
                              << "1000";
    QTest::newRow("half") << 0.5 << "."
                          << "0.5";
    QTest::newRow("1000-0.2 in single") << double(drained) << "."
                                        << "999.799987792969";
    QTest::newRow("1000-0.2 with comma") << double(drained) << ","
                                         << "999,799987792969";
    QTest::newRow("negative") << -12.25 << "."
                              << "-12.25";
    QTest::newRow("negative small") << -0.00015 << "."
                                    << "-0.00015";
    QTest::newRow("negative large") << -2.5e20 << "."
                                    << "-2.5E20";
    // This row and the next fix the lower limit of plain notation: 0.0001 is still written out,
    // while 0.0000999 gets an exponent.
    QTest::newRow("smallest plain") << 0.0001 << "."
                                    << "0.0001";
    QTest::newRow("just below plain") << 0.0000999 << "."
                                      << "9.99E-5";
    QTest::newRow("1E15") << 1e15 << "."
                          << "1E15";
    QTest::newRow("largest plain") << 999999999999999.0 << "."
                                   << "999999999999999";
    // Rounding to 15 digits carries into the next power of ten.
    QTest::newRow("rounds up to 1E15") << 999999999999999.9 << "."
                                       << "1E15";
    QTest::newRow("1.5E-5") << 1.5e-5 << "."
                            << "1.5E-5";
    QTest::newRow("1.5E-5 with comma") << 1.5e-5 << ","
                                       << "1,5E-5";
    // The nearest single to 1e15 is 999999986991104, just below the upper limit, so its 15 digits
    // are written plainly.
    QTest::newRow("1E15 in single") << double(1e15f) << "."
                                    << "999999986991104";
    QTest::newRow("1.5E-5 in single") << double(1.5e-5f) << "."
                                      << "1.49999996210681E-5";
    QTest::newRow("0.1 in single") << double(0.1f) << "."
                                   << "0.100000001490116";
    QTest::newRow("comma, whole number") << 50000.0 << ","
                                         << "50000";
    QTest::newRow("INF") << inf << "."
                         << "INF";
    // Infinity is written without its sign.
    QTest::newRow("-INF") << -inf << "."
                          << "INF";
    QTest::newRow("NAN") << std::nan("") << "."
                         << "NAN";
}

void GeneralFloatTest::format() {
    QFETCH(double, value);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(generalFloat(value, separator.toStdString())), expected);
}

void GeneralFloatTest::truncated_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing sighted") << 50000.0f << "50000";
    QTest::newRow("fraction") << 123.9f << "123";
    QTest::newRow("negative toward zero") << -7.9f << "-7";
    // The lowest 32-bit integer, which a single holds exactly.
    QTest::newRow("int minimum") << -2147483648.0f << "-2147483648";
    // 3e9 is exact in a single but too large for a 32-bit int, so converting through int would not
    // give this text.
    QTest::newRow("beyond int") << 3e9f << "3000000000";
    QTest::newRow("NAN") << std::numeric_limits<float>::quiet_NaN() << "NAN";
}

void GeneralFloatTest::truncated() {
    QFETCH(float, value);
    QFETCH(QString, expected);
    // The separator is passed along although none of the expected texts contains one.
    QCOMPARE(QString::fromStdString(truncatedInteger(value, ".")), expected);
}

QTEST_APPLESS_MAIN(GeneralFloatTest)
#include "general_float_test.moc"
