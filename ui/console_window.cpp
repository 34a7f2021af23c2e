/*
 * Shows each library's output on a tab of its own and appends to it as more arrives. Output first
 * goes through log_, which merges it per library, caps it and returns the indices that changed;
 * showLibrary then brings those pages up to date. One index means the same library in log_,
 * texts_, shownBytes_ and the tabs, so all four grow in the same order and are emptied together.
 */
#include "ui/console_window.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "plugin/guard/mind_worker.h"
#include "view/shown_text.h"

namespace {

QString cutNote(uint64_t dropped) {
    return QStringLiteral("[uscita tagliata: altri %1 byte non mostrati]").arg(dropped);
}

}  // namespace

// Qt::Window makes this a separate window although it has a parent, which still owns it.
TConsoleWindow::TConsoleWindow(QWidget* parent) : QWidget(parent, Qt::Window), log_(quarvex::kOutputLimit) {
    setObjectName(QStringLiteral("Console"));
    setWindowTitle(QStringLiteral("Console"));
    resize(560, 320);
    auto* layout = new QVBoxLayout(this);
    empty_ = new QLabel(QStringLiteral("Nessuna libreria ha scritto qualcosa in questa battaglia."), this);
    empty_->setObjectName(QStringLiteral("consoleEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("consolePages"));
    pages_->setDocumentMode(true);
    layout->addWidget(empty_);
    layout->addWidget(pages_);
    // Either the label or the tabs are visible, not both; the first library to print swaps them.
    pages_->hide();
}

void TConsoleWindow::add(std::vector<quarvex::TMindOutput> output) {
    for (std::size_t index : log_.add(std::move(output))) showLibrary(index);
}

void TConsoleWindow::clear() {
    log_.clear();
    pages_->clear();
    // QTabWidget::clear only takes the pages out without deleting them, so they are deleted here,
    // before texts_ drops the pointers.
    qDeleteAll(texts_);
    texts_.clear();
    // A count left over from the last battle could exceed the new text's length, and substr in
    // showLibrary would throw.
    shownBytes_.clear();
    pages_->hide();
    empty_->show();
}

void TConsoleWindow::showLibrary(std::size_t index) {
    const quarvex::ui::TLibraryLog& library = log_.libraries()[index];
    // New libraries arrive in log order, so a missing page is always the next one and push_back
    // puts it at index.
    if (index >= texts_.size()) {
        auto* text = new QPlainTextEdit(pages_);
        text->setReadOnly(true);
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // The name unescaped, unlike the tab's label; shownPage returns it and pageText searches
        // by it.
        text->setObjectName(QString::fromStdString(library.plugin));
        pages_->addTab(text, quarvex::view::shownText(library.plugin));
        texts_.push_back(text);
        shownBytes_.push_back(0);
        empty_->hide();
        pages_->show();
    }
    QPlainTextEdit* page = texts_[index];
    // Only what is new is added: the rest of the page, and where the user
    // scrolled to, stay.
    const std::string_view fresh = std::string_view(library.text).substr(shownBytes_[index]);
    QTextCursor end(page->document());
    end.movePosition(QTextCursor::End);
    // The note on cut output is the page's last block, rewritten as it grows.
    if (page->document()->lastBlock().text().startsWith(QStringLiteral("[uscita tagliata"))) {
        // At the end of the document this selection also takes in the line break before the note,
        // so new text continues right where the output stopped.
        end.select(QTextCursor::BlockUnderCursor);
        end.removeSelectedText();
    }
    end.insertText(QString::fromUtf8(fresh.data(), qsizetype(fresh.size())));
    shownBytes_[index] = library.text.size();
    if (library.dropped != 0) end.insertText(QStringLiteral("\n") + cutNote(library.dropped));
    // An empty string leaves the tab without a tooltip while nothing has been cut.
    pages_->setTabToolTip(int(index), library.dropped != 0 ? cutNote(library.dropped) : QString());
}

// A library that has printed nothing has no page, and the current one then stays in front.
void TConsoleWindow::showPage(const std::string& plugin) {
    for (std::size_t k = 0; k < log_.libraries().size() && k < texts_.size(); ++k)
        if (log_.libraries()[k].plugin == plugin) pages_->setCurrentWidget(texts_[k]);
}

QString TConsoleWindow::shownPage() const {
    const QWidget* page = pages_->count() > 0 ? pages_->currentWidget() : nullptr;
    return page ? page->objectName() : QString();
}

QString TConsoleWindow::pageText(const QString& plugin) const {
    for (QPlainTextEdit* text : texts_)
        if (text->objectName() == plugin) return text->toPlainText();
    return {};
}
