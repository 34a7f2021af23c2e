// quarvex: the desktop program. Plug-ins are listed from the working
// directory, or with --user-minds (the menu entry) from the user's folder of
// minds. Every battle is recorded into the replay folder (see
// replay/replay_folder.h) unless --no-record is given. A scenario file as
// the argument opens with its battle placed.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "installed/installed_paths.h"
#include "plugin/guard/std_streams.h"
#include "replay/replay_folder.h"
#include "runner/scenario.h"
#include "ui/mainform.h"
#include "ui/message_boxes.h"
#include "ui/minds_folder.h"
#include "view/italian_dialogs.h"

namespace {

const QCommandLineOption kUserMinds(
    QStringLiteral("user-minds"),
    QStringLiteral("List plug-ins from $XDG_DATA_HOME/quarvex/minds (~/.local/share/quarvex/minds), made with "
                   "copies of grellox on first start, instead of from the working folder. The menu entry "
                   "starts Quarvex this way."));

const QCommandLineOption kNoRecord(QStringLiteral("no-record"),
                                   QStringLiteral("Do not record battles into the replay folder."));

const QCommandLineOption kRecordLimit(QStringLiteral("record-limit"),
                                      QStringLiteral("A battle's replay stops growing at BYTES (default 1 GiB); the "
                                                     "recording ends there, the battle goes on."),
                                      QStringLiteral("BYTES"));

// A whole number of bytes from 1 up, as quarvex-run takes it.
std::optional<uint64_t> recordLimitOf(const QString& text) {
    bool ok = false;
    const qlonglong bytes = text.toLongLong(&ok);
    if (!ok || bytes < 1 || text.trimmed() != text || text.startsWith(u'+')) return std::nullopt;
    return uint64_t(bytes);
}

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Quarvex: a robot arena for minds written as plug-in libraries (*.so). The New dialog "
                       "lists the *.so files of the folder Quarvex is started in."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(kUserMinds);
    parser.addOption(kNoRecord);
    parser.addOption(kRecordLimit);
    parser.addPositionalArgument(QStringLiteral("scenario"),
                                 QStringLiteral("A scenario file (as quarvex-run takes; Ctrl+S in the New dialog saves "
                                                "one): opens with its battle placed, ready for Play."),
                                 QStringLiteral("[SCENARIO.json]"));
}

bool hasArgument(int argc, char* argv[], std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i) {
        for (const char* name : names) {
            if (std::strcmp(argv[i], name) == 0) return true;
        }
    }
    return false;
}

// --help and --version print and end. They need no display, so they are
// answered before the window system is opened, whatever else the command
// line holds (Qt's own options among it). Returns false when neither is asked.
bool answerHelpOrVersion(int argc, char* argv[]) {
    const bool help = hasArgument(argc, argv, {"-h", "--help", "--help-all"});
    const bool version = hasArgument(argc, argv, {"-v", "--version"});
    if (!help && !version) return false;
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    describeOptions(parser);
    if (hasArgument(argc, argv, {"--help-all"})) {
        // Prints Qt's options too, and exits.
        parser.process(QStringList{QCoreApplication::arguments().value(0), QStringLiteral("--help-all")});
    }
    const QString text =
        help ? parser.helpText()
             : QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n';
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return true;
}

QString pluginFolder(const QCommandLineParser& parser) {
    if (!parser.isSet(kUserMinds)) return QDir::currentPath();
    const std::string folder = quarvex::userMindsFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    const quarvex::TMindsFolder made =
        quarvex::prepareMindsFolder(folder, quarvex::sampleMindPath(), quarvex::sampleBattleFolder());
    if (!made.problem.empty()) {
        QMessageBox::warning(nullptr, QStringLiteral("Warning!"), QString::fromStdString(made.problem));
    }
    return QString::fromStdString(folder);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before anything opens a file: see std_streams.h.
    quarvex::ensureStandardStreams();
    QCoreApplication::setApplicationName(QStringLiteral("quarvex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quarvex::quarvexVersion()));
    if (answerHelpOrVersion(argc, argv)) return 0;
    QApplication app(argc, argv);
    quarvex::view::useItalianDialogs(app);  // the file chooser of Ctrl+S
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);  // an unknown option: a message and exit status 1
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "quarvex: takes one scenario file at most (see quarvex --help)\n");
        return 2;
    }
    std::optional<uint64_t> recordLimit;
    if (parser.isSet(kRecordLimit) && !(recordLimit = recordLimitOf(parser.value(kRecordLimit)))) {
        std::fprintf(stderr, "quarvex: --record-limit: expected a number of bytes from 1 up, got \"%s\"\n",
                     parser.value(kRecordLimit).toLocal8Bit().constData());
        return 2;
    }
    std::optional<quarvex::TScenario> scenario;
    if (!parser.positionalArguments().isEmpty()) {
        try {
            scenario = quarvex::readScenario(QFile::encodeName(parser.positionalArguments().front()).toStdString());
        } catch (const quarvex::TScenarioError& e) {
            std::fprintf(stderr, "quarvex: %s\n", e.what());
            QMessageBox::warning(nullptr, QStringLiteral("Quarvex"), QString::fromLocal8Bit(e.what()));
            return 2;
        }
    }
    try {
        TMessageBoxes messages;
        // Creates the New dialog, the status window and the ranking window
        // after itself, all hidden.
        TInitForm InitForm(messages, pluginFolder(parser));
        messages.setConsole([&InitForm](const std::string& plugin) { InitForm.showConsole(plugin); });
        if (!parser.isSet(kNoRecord))
            InitForm.setReplayFolder(QString::fromStdString(quarvex::replay::defaultReplayFolder()));
        if (recordLimit) InitForm.setRecordLimit(*recordLimit);
        InitForm.show();
        if (scenario) InitForm.openScenario(*scenario);
        app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Quarvex"), QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
