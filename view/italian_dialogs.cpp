/*
 * Loads Qt's Italian base translation and installs it in the application.
 */
#include "view/italian_dialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quarvex::view {

bool useItalianDialogs(QCoreApplication& app) {
    // The app, as parent, owns the translator: installTranslator takes no ownership, and the
    // object must outlive this call.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace quarvex::view
