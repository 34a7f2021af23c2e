#include "static_text.h"

#include <QFontMetrics>
#include <algorithm>

TStaticText::TStaticText(const QString& name, const QString& text, const QPoint& place,
                         QWidget* parent)
    : QLabel(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    // One pixel of white on either side of the text, not the half letter a
    // framed label indents by default: the layout leaves little room.
    setIndent(0);
    setMargin(1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    move(place);
    setCaption(text);
}

void TStaticText::setCaption(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    fitText();
}

void TStaticText::setWidthLimit(int width)
{
    setMaximumWidth(std::max(width, 0));
    fitText();
}

void TStaticText::fitText()
{
    QFont normal = font();
    normal.setStretch(QFont::Unstretched);
    const int advance = QFontMetrics(normal).horizontalAdvance(text());
    // Frame and margins: what the box adds around its text.
    const int chrome = 2 * (frameWidth() + margin());
    const int room = maximumWidth() - chrome;

    int stretch = QFont::Unstretched;
    if (advance > room) {
        // The advance shrinks with the stretch, but not exactly in
        // proportion (glyph positions are rounded): start from the
        // proportional guess and step down until the text fits.
        stretch = std::clamp(int(qint64(QFont::Unstretched) * std::max(room, 0) / advance), 1,
                             int(QFont::Unstretched));
        QFont condensed = normal;
        for (;; --stretch) {
            condensed.setStretch(stretch);
            if (stretch == 1 || QFontMetrics(condensed).horizontalAdvance(text()) <= room)
                break;
        }
    }
    if (stretch != stretch_) {
        stretch_ = stretch;
        QFont f = normal;
        f.setStretch(stretch);
        setFont(f);
    }
    adjustSize();
}
