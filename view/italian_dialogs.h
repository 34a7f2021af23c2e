// The program speaks Italian whatever the user's locale: the toolkit's own
// texts (the buttons of its dialogs, the file chooser) are loaded in
// Italian too, when the toolkit's translations are installed.
#pragma once

class QCoreApplication;

namespace quarvex::view {

// Installs the toolkit's Italian texts into `app`; false when they are not
// installed (its dialogs then speak English).
bool useItalianDialogs(QCoreApplication& app);

}  // namespace quarvex::view
