// The Console: what each library printed during the battle, one page per
// library, filled while the battle runs.
#pragma once

#include <QWidget>

#include "ui/console_log.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;

class TConsoleWindow : public QWidget {
    Q_OBJECT
public:
    explicit TConsoleWindow(QWidget* parent);

    // Output taken from the minds; shown at once.
    void add(std::vector<quarvex::TMindOutput> output);
    // A new battle begins: the pages go.
    void clear();

    const quarvex::ui::TConsoleLog& log() const { return log_; }
    // The text shown for library `plugin`, its note on cut output included.
    QString pageText(const QString& plugin) const;
    // Turns to library `plugin`'s page, when it has one.
    void showPage(const std::string& plugin);
    QString shownPage() const;  // the library whose page is in front, empty when none

private:
    void showLibrary(std::size_t index);

    quarvex::ui::TConsoleLog log_;
    QTabWidget* pages_;
    QLabel* empty_;
    std::vector<QPlainTextEdit*> texts_;   // one per library of log_
    std::vector<std::size_t> shownBytes_;  // how much of each text is on its page
};
