/*
 * Keeps one folder path in the user's own INI settings, read when an export dialog opens and
 * written after an export.
 */
#include "replay_viewer/export_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quarvex::replay {

namespace {

const char* const kKey = "export/folder";

QSettings settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quarvex"),
                     QStringLiteral("quarvex-replay"));
}

}  // namespace

QString exportFolder() {
    const QString last = settings().value(QLatin1String(kKey)).toString();
    // The remembered folder may have been deleted or unmounted since the last run, so it counts
    // only while it is still a directory.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

void rememberExportFolder(const QString& file) {
    settings().setValue(QLatin1String(kKey), QFileInfo(file).absolutePath());
}

}  // namespace quarvex::replay
