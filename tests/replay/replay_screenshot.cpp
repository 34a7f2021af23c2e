// Renders the replay viewer for the documentation:
//   replay_screenshot FILE OUT.png TICK [ROBOT] [--debug]
// (--debug: with the minds' drawings over the arena)
// on the offscreen platform or a display.
#include <QApplication>
#include <cstdio>

#include "replay_viewer/replay_form.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: replay_screenshot FILE OUT.png TICK [ROBOT]\n");
        return 2;
    }
    quarvex::replay::TReplayForm form(QString::fromLocal8Bit(argv[1]));
    form.resize(1000, 700);
    form.show();
    form.seek(QString::fromLocal8Bit(argv[3]).toInt());
    if (argc > 4) form.follow(QString::fromLocal8Bit(argv[4]).toInt());
    if (argc > 5 && QString::fromLocal8Bit(argv[5]) == QStringLiteral("--debug")) form.setDrawings(true);
    app.processEvents();
    return form.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
