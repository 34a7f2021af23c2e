// The recorded battles of the replay folder, newest first: the viewer's
// start when no file is named. Each battle with its kinds, length and
// winner; a file chooser for battles kept elsewhere.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;

namespace quarvex::replay {

class TReplayList : public QDialog {
    Q_OBJECT
public:
    explicit TReplayList(const QString& folder, QWidget* parent = nullptr);
    // The file picked, empty when none.
    QString chosen() const;
    int count() const;
    // The text of a row: the file, its kinds, length and winner.
    QString line(int row) const;

private:
    QListWidget* list_;
    QLabel* heading_;
    QString picked_;  // from the file chooser
};

}  // namespace quarvex::replay
