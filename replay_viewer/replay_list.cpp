#include "replay_viewer/replay_list.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "replay/replay_folder.h"

namespace quarvex::replay {

TReplayList::TReplayList(const QString& folder, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReplayList"));
    setWindowTitle(QStringLiteral("Quarvex replays"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Recorded battles in %1, newest first:").arg(folder), this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("replays"));
    for (const std::string& path : listReplays(folder.toStdString())) {
        const QFileInfo info(QString::fromStdString(path));
        auto* item = new QListWidgetItem(QStringLiteral("%1   (%2 kB)").arg(info.fileName()).arg(info.size() / 1024), list_);
        item->setData(Qt::UserRole, info.filePath());
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Open)->setEnabled(list_->count() > 0);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    resize(420, 360);
}

QString TReplayList::chosen() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

int TReplayList::count() const { return list_->count(); }

}  // namespace quarvex::replay
