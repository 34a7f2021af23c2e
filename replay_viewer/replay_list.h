// The recorded battles of the replay folder, newest first: the viewer's
// start when no file is named.
#pragma once

#include <QDialog>

class QListWidget;

namespace quarvex::replay {

class TReplayList : public QDialog {
    Q_OBJECT
public:
    explicit TReplayList(const QString& folder, QWidget* parent = nullptr);
    // The file picked, empty when none.
    QString chosen() const;
    int count() const;

private:
    QListWidget* list_;
};

}  // namespace quarvex::replay
