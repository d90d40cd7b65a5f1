/*
 * Shortens the text to the current width at each repaint, so it follows resizing, while the size
 * hints keep a long text from claiming its full width.
 */
#include "ui/controls/elided_label.h"

#include <QPainter>

#include <algorithm>

namespace quarvo {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setToolTip(text);
    // Ignored lets a layout make the label narrower or wider than its hint, however long the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 6, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    const QSize whole = QLabel::sizeHint();
    return {std::min(whole.width(), fontMetrics().averageCharWidth() * 40), whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, static_cast<int>((alignment() | Qt::AlignVCenter).toInt()),
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

}  // namespace quarvo
