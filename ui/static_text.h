// A read-out: white, sunken border, as wide as its text.
#pragma once

#include <QLabel>

class TStaticText : public QLabel {
    Q_OBJECT
public:
    TStaticText(const QString& name, const QString& text, const QPoint& place, QWidget* parent);

    // Sets the text and fits the box around it.
    void setCaption(const QString& text);

    // The box never grows past `width`, its neighbour or the window's edge
    // being there: a text that would not fit is set condensed until it fits
    // whole. A read-out shows a number, and a number cut short is a wrong one.
    void setWidthLimit(int width);

private:
    void fitText();

    int stretch_ = QFont::Unstretched;  // percent of the normal width
};
