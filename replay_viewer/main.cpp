// quarvex-replay: watches a recorded battle. With a file, opens it; without,
// lists the recorded battles of the replay folder, newest first.
// --png CYCLE OUT.png draws the tick of that cycle into a PNG and exits;
// cycle 0 draws the starting layout.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "installed/installed_paths.h"
#include "replay/replay_error.h"
#include "replay/replay_folder.h"
#include "replay_viewer/replay_form.h"
#include "replay_viewer/replay_list.h"
#include "replay_viewer/tick_picture.h"

namespace {

int exportPng(const QString& path, const QString& cycleText, const QString& out) {
    using namespace quarvex::replay;
    bool ok = false;
    const int cycle = cycleText.toInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "quarvex-replay: --png: %s is not a cycle number\n", qPrintable(cycleText));
        return 2;
    }
    // The file and the tick's picture only: a tick that cannot be read is
    // a TReplayError for main to report, never a message box nobody can
    // close, nor a picture saved as if all were well.
    TReplayFile file(path.toStdString());
    int tick = file.indexOfCycle(cycle);
    // Cycle 0 is the layout as populated, before any tick. The first tick
    // draws every robot in its upkeep, before anything moves, turns, changes
    // colour or acts (no act is left from a tick before it), so its picture
    // is that layout, whenever the recording starts with the battle.
    if (cycle == 0 && tick < 0 && file.tickCount() > 0 && file.cycleAt(0) == 1) tick = 0;
    if (tick < 0) {
        std::fprintf(stderr, "quarvex-replay: %s holds no tick of cycle %d (cycles %d to %d)\n", qPrintable(path), cycle,
                     file.tickCount() ? file.cycleAt(0) : 0, file.tickCount() ? file.cycleAt(file.tickCount() - 1) : 0);
        return 1;
    }
    quarvex::view::TArenaCanvas canvas(arenaPictureSize(file.header()));
    drawTick(file, tick, canvas);
    if (!canvas.image().save(out, "PNG")) {
        std::fprintf(stderr, "quarvex-replay: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// The viewer's options, for --help and for the window alike.
void describeOptions(QCommandLineParser& parser, const QCommandLineOption& png) {
    parser.setApplicationDescription(QStringLiteral("Watches a recorded Quarvex battle."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Replay to open (default: choose from the recorded battles)"), QStringLiteral("[FILE]"));
    parser.addOption(png);
}

bool asks(int argc, char* argv[], std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i)
        for (const char* name : names)
            if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("quarvex-replay"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quarvex::quarvexVersion()));
    const QCommandLineOption png(QStringLiteral("png"), QStringLiteral("Save the tick of CYCLE as OUT.png and exit (the output file follows CYCLE; cycle 0: the starting layout)"), QStringLiteral("CYCLE"));
    // --help and --version need no display: answered before the window system opens.
    const bool help = asks(argc, argv, {"-h", "--help"});
    if (help || asks(argc, argv, {"-v", "--version"})) {
        QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        describeOptions(parser, png);
        const QString text = help ? parser.helpText()
                                  : QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n';
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QCommandLineParser parser;
    describeOptions(parser, png);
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
