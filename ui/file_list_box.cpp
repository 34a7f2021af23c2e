#include "file_list_box.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

TFileListBox::TFileListBox(const QString& folder, const QString& mask, QWidget* parent)
    : QListWidget(parent), folder_(folder)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    const QStringList names =
        QDir(folder).entryList({mask}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, this);
        item->setSizeHint(QSize(fontMetrics().horizontalAdvance(name) + 4, 13));
    }
}

QListWidgetItem* TFileListBox::selectedItem() const
{
    QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? item : nullptr;
}

std::string TFileListBox::fileName() const
{
    const QListWidgetItem* item = selectedItem();
    if (!item)
        return {};
    QString path = folder_;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The loader wants the bytes of the file system's name.
    return QFile::encodeName(path + item->text()).toStdString();
}

std::string TFileListBox::itemText() const
{
    const QListWidgetItem* item = selectedItem();
    return item ? item->text().toStdString() : std::string();
}

void TFileListBox::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    if (itemAt(event->position().toPoint()) && selectedItem())
        emit itemChosen();
}

void TFileListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = currentRow();
    const bool wasSelected = selectedItem() != nullptr;
    QListWidget::keyPressEvent(event);
    if (selectedItem() && (currentRow() != before || !wasSelected))
        emit itemChosen();
}
