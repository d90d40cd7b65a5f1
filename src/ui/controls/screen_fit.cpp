/*
 * Sizes and places windows within a screen's available area. The two calculating functions work on
 * plain rectangles; the two that take widgets read the screen and frame, call them and apply the
 * result.
 */
#include "ui/controls/screen_fit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <array>

namespace quarvo {

QSize fitted_size(const QSize& preferred, const QSize& minimum, const QRect& available) {
    // A frame and a title bar go around the window on most desktops.
    const QSize room(available.width() * 9 / 10, available.height() * 9 / 10);
    // The order decides which limit wins: the screen over the minimum, the minimum over the nine
    // tenths. On 1000 x 800, a preferred 1200 x 600 becomes 900 x 600, or 950 x 600 with a minimum
    // width of 950.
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

std::optional<QRect> place_beside(const QRect& other, const QSize& wanted, const QSize& minimum,
                                  const QRect& available, const QMargins& frame) {
    // A little air between the two frames.
    constexpr int gap = 8;
    const QRect& a = available;
    // QRect's right() and bottom() are the last pixels inside, hence the 1. If other ends at pixel
    // 499, the room on its right starts at 508, leaving 8 pixels free.
    const std::array<QRect, 4> sides = {
        QRect(QPoint(other.right() + 1 + gap, a.top()), a.bottomRight()),
        QRect(a.topLeft(), QPoint(other.left() - 1 - gap, a.bottom())),
        QRect(QPoint(a.left(), other.bottom() + 1 + gap), a.bottomRight()),
        QRect(a.topLeft(), QPoint(a.right(), other.top() - 1 - gap)),
    };
    for (std::size_t side = 0; side < sides.size(); ++side) {
        const QRect room = sides[side].marginsRemoved(frame);
        if (room.width() < minimum.width() || room.height() < minimum.height()) continue;
        // The room holds at least the minimum here, so the size stays within it and the bounds
        // given to std::clamp are in order.
        const QSize size = wanted.boundedTo(room.size()).expandedTo(minimum);
        // Level with the other window where the room allows, against its edge.
        QRect placed(QPoint(room.left(), std::clamp(other.top() + frame.top(), room.top(),
                                                    room.bottom() + 1 - size.height())),
                     size);
        // On the left side the window moves to the right end of its room, next to the other one.
        if (side == 1) placed.moveRight(room.right());
        if (side >= 2)
            placed.moveTopLeft({std::clamp(other.left() + frame.left(), room.left(),
                                           room.right() + 1 - size.width()),
                                side == 2 ? room.top() : room.bottom() + 1 - size.height()});
        return placed;
    }
    return std::nullopt;
}

void show_beside_or_behind(QWidget& window, QWidget& main) {
    const QScreen* screen = main.screen();
    const QRect outer = main.frameGeometry();
    const QRect inner = main.geometry();
    // The main window's frame widths stand in for those of the new window, which may not have a
    // frame before it is shown.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    std::optional<QRect> spot;
    if (screen != nullptr && main.isVisible())
        spot = place_beside(outer, window.size(), window.minimumSizeHint(),
                            screen->availableGeometry(), frame);
    if (spot) window.setGeometry(*spot);
    // Has to be set before show(), which would otherwise activate the window.
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    // Behind: the main window goes back on top, where it was.
    main.raise();
    main.activateWindow();
}

}  // namespace quarvo
