#include "ui/message_boxes.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "plugin/mind_fault.h"
#include "world/shown_name.h"

namespace {

// Three title-bar buttons of some 24 pixels and the bar's own margins.
constexpr int kTitleBarButtons = 3 * 24 + 2 * 12;

}  // namespace

void TMessageBoxes::showMessage(const std::string& text, const std::string& caption) {
    const std::unique_ptr<QMessageBox> box =
        quarvex::ui::makeMessageBox(QString::fromStdString(text), QString::fromStdString(quarvex::shownName(caption)));
    QPushButton* console = nullptr;
    if (openConsole_ && text.rfind(quarvex::kMindFaultMessage, 0) == 0)
        console = box->addButton(QStringLiteral("Console"), QMessageBox::ActionRole);
    box->exec();
    if (console && box->clickedButton() == console) openConsole_(caption);
}

namespace quarvex::ui {

int captionWidth(const QString& caption) {
    QFont title = QGuiApplication::font();
    title.setBold(true);
    const int advance = QFontMetrics(title).horizontalAdvance(caption);
    return advance + advance / 4 + kTitleBarButtons;
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, const QString& caption) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    // A caption is often a plug-in's file name, much longer than the text.
    // The box sizes itself to its layout when shown, so a row of the wanted
    // width below the rest makes it wide enough; never wider than the screen.
    int width = captionWidth(caption);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box;
}

}  // namespace quarvex::ui
