// A name from outside the program (a plug-in's file, a kind read from a
// replay) as a window shows it: escaped as everywhere else (world/shown_name.h),
// so that a newline or an escape in a file name draws nothing of its own.
// Labels and tooltips that show it take it as plain text too, since Qt reads
// a text that looks like markup as rich text.
#pragma once

#include <QString>
#include <QTextDocument>
#include <string_view>

#include "world/shown_name.h"

namespace quarvex::view {

inline QString shownText(std::string_view name) { return QString::fromStdString(shownName(name)); }

// A tooltip of lines that may hold such names. Qt takes a tooltip that looks
// like markup for rich text, so such a one is made rich text on purpose,
// every line escaped, and shows "<b>.so" as it is written.
inline QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>")
        .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

}  // namespace quarvex::view
