// quarvex-replay: watches a recorded battle. With a file, opens it; without,
// lists the recorded battles of the replay folder, newest first.
// --png CYCLE OUT.png draws the tick of that cycle into a PNG and exits;
// cycle 0 draws the starting layout; --webp FROM TO OUT.webp saves the
// ticks of those cycles as an animated WebP; with --debug either draws what
// the minds drew over it. Ended by SIGTERM or SIGINT, it
// closes the file as it would on quitting, so nothing is left beside it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "installed/installed_paths.h"
#include "replay/replay_error.h"
#include "replay/replay_folder.h"
#include "replay_viewer/animation_export.h"
#include "replay_viewer/replay_form.h"
#include "replay_viewer/replay_list.h"
#include "replay_viewer/tick_picture.h"
#include "view/italian_dialogs.h"

namespace {

int exportPng(const QString& path, const QString& cycleText, const QString& out, bool drawings) {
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
        std::fprintf(stderr, "quarvex-replay: %s holds no tick of cycle %d (cycles %d to %d)\n", qPrintable(path),
                     cycle, file.tickCount() ? file.cycleAt(0) : 0,
                     file.tickCount() ? file.cycleAt(file.tickCount() - 1) : 0);
        return 1;
    }
    quarvex::view::TArenaCanvas canvas(arenaPictureSize(file.header()));
    const QImage picture = tickPicture(file, tick, canvas, drawings);
    if (!picture.save(out, "PNG")) {
        std::fprintf(stderr, "quarvex-replay: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// The first tick at or after `cycle`, and the last at or before it.
int firstTickFrom(const quarvex::replay::TReplayFile& file, int cycle) {
    int lo = 0, hi = file.tickCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (file.cycleAt(mid) < cycle)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int exportWebP(const QString& path, const QString& fromText, const QString& toText, const QString& out, bool drawings) {
    using namespace quarvex::replay;
    bool okFrom = false, okTo = false;
    const int from = fromText.toInt(&okFrom);
    const int to = toText.toInt(&okTo);
    if (!okFrom || !okTo || to < from) {
        std::fprintf(stderr, "quarvex-replay: --webp: FROM and TO are cycle numbers, FROM not after TO (got %s %s)\n",
                     qPrintable(fromText), qPrintable(toText));
        return 2;
    }
    TReplayFile file(path.toStdString());
    const int first = firstTickFrom(file, from);
    const int last = firstTickFrom(file, to + 1) - 1;
    if (first > last) {
        std::fprintf(stderr, "quarvex-replay: %s holds no tick of cycles %d to %d (cycles %d to %d)\n",
                     qPrintable(path), from, to, file.tickCount() ? file.cycleAt(0) : 0,
                     file.tickCount() ? file.cycleAt(file.tickCount() - 1) : 0);
        return 1;
    }
    quarvex::view::TArenaCanvas canvas(arenaPictureSize(file.header()));
    const QSize size = rangePictureSize(file, first, last);
    const QString error = writeAnimatedWebP(out, last - first + 1, kAnimationFrameMs, [&](int i) {
        return placedOn(tickPicture(file, first + i, canvas, drawings), size);
    });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "quarvex-replay: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// SIGTERM and SIGINT end the event loop the way closing the window does:
// the handler only writes a byte, which the loop reads.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void quitOnSignals(QCoreApplication& app) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {}
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The viewer's options, for --help and for the window alike.
void describeOptions(QCommandLineParser& parser, const QCommandLineOption& png, const QCommandLineOption& webp,
                     const QCommandLineOption& debug) {
    parser.setApplicationDescription(QStringLiteral("Watches a recorded Quarvex battle."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Replay to open (default: choose from the recorded battles)"),
                                 QStringLiteral("[FILE]"));
    parser.addOption(png);
    parser.addOption(webp);
    parser.addOption(debug);
}

bool asks(int argc, char* argv[], std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i)
        for (const char* name : names) {
            const size_t length = std::strlen(name);
            // "--png 80" and "--png=80" alike
            if (std::strncmp(argv[i], name, length) == 0 && (argv[i][length] == '\0' || argv[i][length] == '='))
                return true;
        }
    return false;
}

// --png and --webp draw into an image and show no window, so they must work
// where no display is: in a script, over ssh, in CI. They use Qt's offscreen
// platform unless QT_QPA_PLATFORM names another, which also keeps a picture
// independent of the display it was made on.
void exportsWithoutDisplay(int argc, char* argv[]) {
    if (asks(argc, argv, {"--png", "--webp"}) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("quarvex-replay"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quarvex::quarvexVersion()));
    const QCommandLineOption png(
        QStringLiteral("png"),
        QStringLiteral(
            "Save the tick of CYCLE as OUT.png and exit (the output file follows CYCLE; cycle 0: the starting layout)"),
        QStringLiteral("CYCLE"));
    const QCommandLineOption webp(
        QStringLiteral("webp"),
        QStringLiteral("Save the ticks of cycles FROM to TO as an animated WebP OUT.webp and exit "
                       "(TO and the output file follow FROM)"),
        QStringLiteral("FROM"));
    const QCommandLineOption debug(QStringLiteral("debug"),
                                   QStringLiteral("With --png or --webp: draw what the minds drew over the arena"));
    // --help and --version need no display: answered before the window system opens.
    const bool help = asks(argc, argv, {"-h", "--help"});
    if (help || asks(argc, argv, {"-v", "--version"})) {
        QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        describeOptions(parser, png, webp, debug);
        const QString text =
            help ? parser.helpText()
                 : QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n';
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    exportsWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    quarvex::view::useItalianDialogs(app);
    quitOnSignals(app);
    QCommandLineParser parser;
    describeOptions(parser, png, webp, debug);
    parser.process(app);
    QStringList files = parser.positionalArguments();

    try {
        if (parser.isSet(png)) {
            // FILE --png CYCLE OUT.png: OUT.png is the last positional argument.
            if (files.size() != 2) {
                std::fprintf(stderr, "quarvex-replay: usage: quarvex-replay FILE --png CYCLE OUT.png\n");
                return 2;
            }
            return exportPng(files[0], parser.value(png), files[1], parser.isSet(debug));
        }
        if (parser.isSet(webp)) {
            if (files.size() != 3) {
                std::fprintf(stderr, "quarvex-replay: usage: quarvex-replay FILE --webp FROM TO OUT.webp\n");
                return 2;
            }
            return exportWebP(files[0], parser.value(webp), files[1], files[2], parser.isSet(debug));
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
        if (!parser.isSet(png) && !parser.isSet(webp))
            QMessageBox::warning(
                nullptr, QStringLiteral("Quarvex, registrazione"),
                QStringLiteral("Impossibile aprire la registrazione:\n%1").arg(QString::fromStdString(e.what())));
        return 1;
    }
}
