#include "ui/screen_fit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace quarvo {

QSize fitted_size(const QSize& preferred, const QSize& minimum, const QRect& available) {
    // A frame and a title bar go around the window on most desktops.
    const QSize room(available.width() * 9 / 10, available.height() * 9 / 10);
    QSize size = preferred.boundedTo(room);
    size = size.expandedTo(minimum);
    return size.boundedTo(available.size());
}

void fit_to_screen(QWidget& window, const QSize& preferred) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        window.resize(preferred);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize size = fitted_size(preferred, window.minimumSizeHint(), available);
    window.resize(size);
    window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available).topLeft());
}

}  // namespace quarvo
