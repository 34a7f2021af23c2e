/*
 * A dialog that offers the replays found in one folder and hands back a single path. The
 * constructor summarises each file into a row that carries its full path, and the buttons or a
 * row's activation close the dialog. A file picked through the chooser is kept apart from the list
 * and takes precedence over it when chosen() is asked.
 */
#include "replay_viewer/replay_list.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "replay/replay_folder.h"
#include "replay_viewer/battle_summary.h"
#include "view/shown_text.h"

namespace quarvex::replay {

TReplayList::TReplayList(const QString& folder, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReplayList"));
    setWindowTitle(QStringLiteral("Battaglie registrate"));
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setWordWrap(true);
    layout->addWidget(heading_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("replays"));
    // Rows keep the order listReplays gives, and every file is summarised before the dialog can
    // appear, so a long folder lengthens its opening.
    for (const std::string& path : listReplays(folder.toStdString())) {
        const QFileInfo info(QString::fromStdString(path));
        const TBattleSummary summary = summarise(info.filePath());
        auto* item = new QListWidgetItem(summaryLine(info.fileName(), summary), list_);
        // chosen() reads the path from here; the row's text is for display only.
        item->setData(Qt::UserRole, info.filePath());
        // The path, and the kinds uncut.
        item->setToolTip(
            view::plainToolTip(info.filePath() + (summary.kinds.isEmpty() ? QString() : u'\n' + summary.kinds)));
    }
    heading_->setText(
        list_->count() > 0
            ? QStringLiteral("Battaglie registrate in %1, dalla più recente:").arg(folder)
            : QStringLiteral("Nessuna battaglia registrata in %1. Scegli un file con «Altro file…».").arg(folder));
    // Selecting the first row lets Apri or Enter work without a click.
    if (list_->count() > 0) list_->setCurrentRow(0);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(QStringLiteral("Apri"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("open"));
    open->setEnabled(list_->count() > 0);
    // ActionRole triggers neither accepted nor rejected, so the dialog stays open while the
    // chooser runs.
    QPushButton* other = buttons->addButton(QStringLiteral("Altro file…"), QDialogButtonBox::ActionRole);
    other->setObjectName(QStringLiteral("otherFile"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    // The folder is captured by value because the lambda outlives the constructor's argument.
    connect(other, &QPushButton::clicked, this, [this, folder] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Apri una battaglia registrata"), folder,
                                         QStringLiteral("Battaglie registrate (*.qreplay);;Tutti i file (*)"));
        // A cancelled chooser returns an empty path and leaves the user at the list.
        if (path.isEmpty()) return;
        picked_ = path;
        accept();
    });
    resize(560, 380);
}

// Meaningful only once the dialog was accepted: a cancelled one still has a current row, whose
// path would be returned.
QString TReplayList::chosen() const {
    if (!picked_.isEmpty()) return picked_;
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

int TReplayList::count() const { return list_->count(); }

// item() gives null for a row out of range, which becomes an empty string.
QString TReplayList::line(int row) const {
    const QListWidgetItem* item = list_->item(row);
    return item ? item->text() : QString();
}

}  // namespace quarvex::replay
