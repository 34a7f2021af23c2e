// The New dialog's list of plug-in files: the files of one folder whose
// names match a mask, sorted; read at construction and again by reread().
#pragma once

#include <QListWidget>
#include <string>

class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    TFileListBox(const QString& folder, const QString& mask, QWidget* parent);

    QString directory() const { return folder_; }
    // Lists the folder afresh: files added since appear, removed ones go.
    // The selected file stays selected when it is still there.
    void reread();
    // The folder joined with the selected file's name, in the file system's
    // bytes; empty when none is selected.
    std::string fileName() const;
    // The selected file's name as the battle calls its kind (the item shows
    // it escaped); empty when none is selected.
    std::string kindName() const;

signals:
    // The user selected an item, with the mouse (also the one already
    // selected) or with the keyboard.
    void itemChosen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidgetItem* selectedItem() const;

    QString folder_;
    QString mask_;
};
