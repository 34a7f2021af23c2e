// quarvex: the desktop program. Plug-ins are listed from the working
// directory; nothing is read from the command line or saved.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <exception>

#include "mainform.h"
#include "plugin/guard/std_streams.h"
#include "message_boxes.h"

int main(int argc, char* argv[])
{
    // Before anything opens a file: see std_streams.h.
    quarvex::ensureStandardStreams();
    QApplication app(argc, argv);
    try {
        TMessageBoxes messages;
        // Creates the New dialog, the status window and the ranking window
        // after itself, all hidden.
        TInitForm InitForm(messages, QDir::currentPath());
        InitForm.show();
        app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Quarvex"), QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
