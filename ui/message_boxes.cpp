#include "message_boxes.h"

#include <QMessageBox>
#include <QString>

void TMessageBoxes::showMessage(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}
