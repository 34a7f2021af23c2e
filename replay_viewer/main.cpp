// quarvex-replay: watches a recorded battle. With a file, opens it; without,
// lists the recorded battles of the replay folder, newest first.
// --png CYCLE OUT.png draws the tick of that cycle into a PNG and exits.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <cstdio>

#include "replay/replay_error.h"
#include "replay/replay_folder.h"
#include "replay_form.h"
#include "replay_list.h"

namespace {

int exportPng(const QString& path, const QString& cycleText, const QString& out) {
    using namespace quarvex::replay;
    bool ok = false;
    const int cycle = cycleText.toInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "quarvex-replay: --png: %s is not a cycle number\n", qPrintable(cycleText));
        return 2;
    }
    TReplayForm form(path);
    const int tick = form.file().indexOfCycle(cycle);
    if (tick < 0) {
        std::fprintf(stderr, "quarvex-replay: %s holds no tick of cycle %d (cycles %d to %d)\n", qPrintable(path), cycle,
                     form.tickCount() ? form.file().cycleAt(0) : 0,
                     form.tickCount() ? form.file().cycleAt(form.tickCount() - 1) : 0);
        return 1;
    }
    form.seek(tick);
    const QString error = form.savePng(out);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "quarvex-replay: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Watches a recorded Quarvex battle."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Replay to open (default: choose from the recorded battles)"), QStringLiteral("[FILE]"));
    QCommandLineOption png(QStringLiteral("png"), QStringLiteral("Save the tick of CYCLE as OUT.png and exit (the output file follows CYCLE)"), QStringLiteral("CYCLE"));
    parser.addOption(png);
    parser.process(app);
    QStringList files = parser.positionalArguments();

    try {
        if (parser.isSet(png)) {
            // FILE --png CYCLE OUT.png: OUT.png is the last positional argument.
            if (files.size() != 2) {
                std::fprintf(stderr, "quarvex-replay: usage: quarvex-replay FILE --png CYCLE OUT.png\n");
                return 2;
            }
            return exportPng(files[0], parser.value(png), files[1]);
        }
        if (files.size() > 1) {
            std::fprintf(stderr, "quarvex-replay: one file at a time\n");
            return 2;
        }
        QString path = files.value(0);
        if (path.isEmpty()) {
            quarvex::replay::TReplayList list(QString::fromStdString(quarvex::replay::defaultReplayFolder()));
            if (list.exec() != QDialog::Accepted || list.chosen().isEmpty()) return 0;
            path = list.chosen();
        }
        quarvex::replay::TReplayForm form(path);
        form.show();
        return app.exec();
    } catch (const quarvex::replay::TReplayError& e) {
        std::fprintf(stderr, "quarvex-replay: %s\n", e.what());
        if (!parser.isSet(png)) QMessageBox::warning(nullptr, QStringLiteral("Quarvex replay"), QString::fromStdString(e.what()));
        return 1;
    }
}
