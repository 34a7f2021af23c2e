#include "ui/static_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

TStaticText::TStaticText(const QString& name, const QString& text, const QPoint& place, QWidget* parent)
    : QLabel(parent) {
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

void TStaticText::setCaption(const QString& text) {
    if (text == this->text()) return;
    // The box is the text's width plus what it adds around it, the text set
    // at its normal width as long as it fits so. The same advance in the
    // same font, to the fraction of a pixel, lays out the same line.
    if (advances_.normal >= 0 && stretch_ == QFont::Unstretched && advancesOf(text) == advances_) {
        setText(text);
        return;
    }
    setText(text);
    fitText();
}

TStaticText::TAdvances TStaticText::advancesOf(const QString& text) {
    if (!normalMetrics_) {
        QFont normal = font();
        normal.setStretch(QFont::Unstretched);
        normalMetrics_.emplace(normal);
        if (!(normal == font())) shownMetrics_.emplace(font());
    }
    const qreal advance = normalMetrics_->horizontalAdvance(text);
    return {advance, shownMetrics_ ? shownMetrics_->horizontalAdvance(text) : advance};
}

void TStaticText::changeEvent(QEvent* event) {
    // A new font (the window's, or the stretch set below) measures anew.
    if (event->type() == QEvent::FontChange) {
        advances_ = {};
        normalMetrics_.reset();
        shownMetrics_.reset();
    }
    QLabel::changeEvent(event);
}

void TStaticText::setWidthLimit(int width) {
    setMaximumWidth(std::max(width, 0));
    fitText();
}

void TStaticText::fitText() {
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
        stretch = std::clamp(int(qint64(QFont::Unstretched) * std::max(room, 0) / advance), 1, int(QFont::Unstretched));
        QFont condensed = normal;
        for (;; --stretch) {
            condensed.setStretch(stretch);
            if (stretch == 1 || QFontMetrics(condensed).horizontalAdvance(text()) <= room) break;
        }
    }
    if (stretch != stretch_) {
        stretch_ = stretch;
        QFont f = normal;
        f.setStretch(stretch);
        setFont(f);
    }
    adjustSize();
    advances_ = advancesOf(text());
}
