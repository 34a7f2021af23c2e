#include "ui/layout_font.h"

#include <QStringList>

namespace quarvex::ui {

QFont layoutFont() {
    QFont font;
    // The first family the font database has is used.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    return font;
}

}  // namespace quarvex::ui
