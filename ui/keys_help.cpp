/*
 * Holds the help text and shows it in a modal box. F1, Ctrl+R, Ctrl+L and Ctrl+D are bound in
 * TInitForm's constructor, so a shortcut changed there needs its line changed here.
 */
#include "ui/keys_help.h"

#include <QMessageBox>

namespace quarvex::ui {

QString keysHelpText() {
    return QStringLiteral(
        "Tasti\n"
        "\n"
        "F1\tquesto aiuto\n"
        "Ctrl+R\tapre il visore sulla battaglia in corso\n"
        "Ctrl+L\tConsole: cosa ha scritto ogni libreria\n"
        "Ctrl+D\tdisegni e testo delle menti sull'arena (acceso/spento)\n"
        "Ctrl+S\t(nella finestra New) salva i robot come scenario\n"
        "Invio\t(nella finestra New) OK\n"
        "Rotella\tsulle frecce del Timer: cambia l'intervallo\n"
        "Clic\tsu un robot: ne mostra lo Status\n"
        "\n"
        "Le regole dell'arena, con ogni numero: share/doc/quarvex/rules.md (nel sorgente docs/rules.md), e man quarvex.\n"
        "quarvex SCENARIO.json apre lo scenario pronto per Play.");
}

void showKeysHelp(QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Aiuto"), keysHelpText(), QMessageBox::Ok, parent);
    // Runs an event loop of its own, so a running battle's clock goes on ticking behind the box.
    box.exec();
}

}  // namespace quarvex::ui
