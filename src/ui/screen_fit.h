#pragma once

// Windows that fit the screen they open on, whatever its size.

#include <QRect>
#include <QSize>

class QWidget;

namespace quarvo {

// The size a window takes on a screen of `available` area: `preferred` where there is room, at
// most nine tenths of the area otherwise, never below `minimum` unless the screen is smaller.
QSize fitted_size(const QSize& preferred, const QSize& minimum, const QRect& available);

// Resizes `window` so, and centres it on the available area of the screen it opens on.
void fit_to_screen(QWidget& window, const QSize& preferred);

}  // namespace quarvo
