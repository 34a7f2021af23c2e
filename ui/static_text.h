// A read-out: white, sunken border, as wide as its text.
#pragma once

#include <QLabel>

class TStaticText : public QLabel {
    Q_OBJECT
public:
    TStaticText(const QString& name, const QString& text, const QPoint& place, QWidget* parent);

    // Sets the text and fits the box around it.
    void setCaption(const QString& text);
};
