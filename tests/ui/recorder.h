// Test helpers shared by the window tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "world/messages.h"

// Keeps the messages instead of showing boxes.
class TMessageRecorder : public quarvex::TMessages {
public:
    struct Message {
        std::string text, caption;
        bool operator==(const Message&) const = default;
    };
    void showMessage(const std::string& text, const std::string& caption) override {
        messages.push_back({text, caption});
    }
    std::vector<Message> messages;
};

// Copies the built sample mind into `dir` under `name`.
inline bool copyGrellox(const QTemporaryDir& dir, const QString& name) {
    return QFile::copy(QStringLiteral(QUARVEX_GRELLOX_PATH), dir.filePath(name));
}

// A file with the plug-in extension that is no library.
inline bool writeJunk(const QTemporaryDir& dir, const QString& name) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("not a library\n");
    return true;
}
