// Where the export dialogs start: the folder the last export went to, or
// the user's pictures folder the first time.
#pragma once

#include <QString>

namespace quarvex::replay {

QString exportFolder();
// Remembers the folder of `file` for the next export, across runs.
void rememberExportFolder(const QString& file);

}  // namespace quarvex::replay
