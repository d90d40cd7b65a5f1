#pragma once

// Windows that fit the screen they open on, whatever its size.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace quarvo {

// The size a window takes on a screen of `available` area: `preferred` where there is room, at
// most nine tenths of the area otherwise, never below `minimum` unless the screen is smaller.
QSize fitted_size(const QSize& preferred, const QSize& minimum, const QRect& available);

// Resizes `window` so, and centres it on the available area of the screen it opens on.
void fit_to_screen(QWidget& window, const QSize& preferred);

// Where a window of `wanted` size goes on the `available` area without covering `other` (a frame
// geometry): right of it, else left, else below, else above, on the first side with room for
// `minimum`, as large as `wanted` there. `frame` is what the window system adds around a window.
// None when no side has room.
std::optional<QRect> place_beside(const QRect& other, const QSize& wanted, const QSize& minimum,
                                  const QRect& available, const QMargins& frame);

// Shows `window` beside `main` where its screen has room, otherwise behind it; either way `main`
// keeps the keyboard, and none of its controls is covered.
void show_beside_or_behind(QWidget& window, QWidget& main);

}  // namespace quarvo
