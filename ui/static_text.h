// A read-out: white, sunken border, as wide as its text.
#pragma once

#include <QFontMetricsF>
#include <QLabel>
#include <optional>

class TStaticText : public QLabel {
    Q_OBJECT
public:
    TStaticText(const QString& name, const QString& text, const QPoint& place, QWidget* parent);

    // Sets the text and fits the box around it. A text as wide as the one
    // shown, to the fraction of a pixel, keeps the box as it is: the cycle
    // read-out changes 60 times a second while running, mostly by digits of
    // one width, and measuring the box anew costs more than the rest.
    void setCaption(const QString& text);

    // The box never grows past `width`, its neighbour or the window's edge
    // being there: a text that would not fit is set condensed until it fits
    // whole. A read-out shows a number, and a number cut short is a wrong one.
    void setWidthLimit(int width);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitText();
    // The text's advances: in the font at its normal width, which decides
    // the stretch, and in the font it is shown in, which decides the box.
    struct TAdvances {
        qreal normal = -1, shown = -1;
        bool operator==(const TAdvances&) const = default;
    };
    TAdvances advancesOf(const QString& text);

    int stretch_ = QFont::Unstretched;  // percent of the normal width
    TAdvances advances_;                // of text() once fitted; -1 unknown
    // The two fonts' metrics, made once a font: making them costs more than
    // measuring a number with them.
    std::optional<QFontMetricsF> normalMetrics_, shownMetrics_;
};
