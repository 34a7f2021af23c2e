// quarvex: the desktop program. Plug-ins are listed from the working
// directory. Every battle is recorded into the replay folder (see
// replay/replay_folder.h) unless --no-record is given.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <exception>

#include "mainform.h"
#include "plugin/guard/std_streams.h"
#include "message_boxes.h"
#include "replay/replay_folder.h"

int main(int argc, char* argv[])
{
    // Before anything opens a file: see std_streams.h.
    quarvex::ensureStandardStreams();
    QApplication app(argc, argv);
    const bool record = !QCoreApplication::arguments().contains(QStringLiteral("--no-record"));
    try {
        TMessageBoxes messages;
        // Creates the New dialog, the status window and the ranking window
        // after itself, all hidden.
        TInitForm InitForm(messages, QDir::currentPath());
        if (record)
            InitForm.setReplayFolder(QString::fromStdString(quarvex::replay::defaultReplayFolder()));
        InitForm.show();
        app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Quarvex"), QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
