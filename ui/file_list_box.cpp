#include "ui/file_list_box.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "view/shown_text.h"

namespace {

// An item's data roles: the file name's own bytes, which lead back to the
// file, and the name as the battle calls the kind (decoded, a byte that is
// not UTF-8 as a replacement character); the item's text is that name as
// every window shows a name, escaped.
constexpr int kNameBytesRole = Qt::UserRole;
constexpr int kKindNameRole = Qt::UserRole + 1;

struct TListedFile {
    QString shown;
    QString name;
    QByteArray bytes;
};

// The ordinary files of `folder` (links to such files included, hidden ones
// too) whose decoded names match `mask` in any letter case. The toolkit's
// own directory listing leaves out names that are not valid UTF-8, so the
// folder is read here.
std::vector<TListedFile> listFiles(const QString& folder, const QString& mask) {
    const QRegularExpression pattern = QRegularExpression::fromWildcard(mask, Qt::CaseInsensitive);
    std::vector<TListedFile> files;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))  // follows links
            continue;
        const std::string native = it->path().filename().native();
        const QByteArray bytes(native.data(), qsizetype(native.size()));
        const QString name = QFile::decodeName(bytes);
        // Escaped as every other place shows a name: two names that differ
        // in a control character or an undecodable byte never look alike.
        if (pattern.match(name).hasMatch()) files.push_back({quarvex::view::shownText(native), name, bytes});
    }
    std::sort(files.begin(), files.end(), [](const TListedFile& a, const TListedFile& b) {
        if (const int c = a.shown.compare(b.shown, Qt::CaseInsensitive)) return c < 0;
        return a.bytes < b.bytes;  // names equal but for case or undecodable bytes
    });
    return files;
}

}  // namespace

TFileListBox::TFileListBox(const QString& folder, const QString& mask, QWidget* parent)
    : QListWidget(parent), folder_(folder), mask_(mask) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    reread();
}

void TFileListBox::reread() {
    const QListWidgetItem* before = selectedItem();
    const QByteArray kept = before ? before->data(kNameBytesRole).toByteArray() : QByteArray();
    const QSignalBlocker block(this);
    clear();
    for (const TListedFile& file : listFiles(folder_, mask_)) {
        auto* item = new QListWidgetItem(file.shown, this);
        item->setData(kNameBytesRole, file.bytes);
        item->setData(kKindNameRole, file.name);
        // The list is narrower than many names: the whole name on hover.
        item->setToolTip(quarvex::view::plainToolTip(file.shown));
        item->setSizeHint(QSize(fontMetrics().horizontalAdvance(file.shown) + 4, 13));
        if (!kept.isEmpty() && file.bytes == kept) setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    }
}

QListWidgetItem* TFileListBox::selectedItem() const {
    QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? item : nullptr;
}

std::string TFileListBox::fileName() const {
    const QListWidgetItem* item = selectedItem();
    if (!item) return {};
    QByteArray path = QFile::encodeName(folder_);
    if (!path.endsWith('/')) path += '/';
    // The loader wants the bytes of the file system's name.
    return (path + item->data(kNameBytesRole).toByteArray()).toStdString();
}

std::string TFileListBox::kindName() const {
    const QListWidgetItem* item = selectedItem();
    return item ? item->data(kKindNameRole).toString().toStdString() : std::string();
}

void TFileListBox::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (itemAt(event->position().toPoint()) && selectedItem()) emit itemChosen();
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
    // Before anything is selected the view still marks a current item with
    // its focus frame, the first one when the list gets the focus. It looks
    // chosen, so the first arrow key chooses it rather than moving past it.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && !selectedItem() && count() > 0) {
        setCurrentRow(std::max(currentRow(), 0), QItemSelectionModel::ClearAndSelect);
        event->accept();
        emit itemChosen();
        return;
    }
    const int before = currentRow();
    const bool wasSelected = selectedItem() != nullptr;
    QListWidget::keyPressEvent(event);
    if (selectedItem() && (currentRow() != before || !wasSelected)) emit itemChosen();
}
