#include "static_text.h"

TStaticText::TStaticText(const QString& name, const QString& text, const QPoint& place,
                         QWidget* parent)
    : QLabel(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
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
    adjustSize();
}
