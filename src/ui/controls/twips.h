#pragma once

// The window is designed in twips (1/1440 inch). Everything is converted here, at 15 twips to a
// pixel (96 dpi); Qt's device-pixel ratio scales from there on other screens.

#include <QRect>
#include <QSizeF>

#include <cmath>

namespace quarvo {

inline constexpr int twips_per_pixel = 15;

// To the nearest pixel; halves go up.
inline int twips_to_pixels(double twips) {
    return static_cast<int>(std::floor(twips / twips_per_pixel + 0.5));
}

inline double pixels_to_twips(double pixels) {
    return pixels * twips_per_pixel;
}

// A place (left, top) and size (width x height) in twips, within the container.
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline QRect to_pixels(const Twips& t) {
    return {twips_to_pixels(t.left), twips_to_pixels(t.top), twips_to_pixels(t.width),
            twips_to_pixels(t.height)};
}

struct TwipsPlace {
    float left = 0;
    float top = 0;
};

// Where the load puts a window of `outer` size (frame included) on a screen of `screen` size,
// both in twips: the quotients in single precision, the top worked out before the left, nothing
// clamped, so a window larger than the screen gets a negative place.
inline TwipsPlace centred_place(QSizeF screen, QSizeF outer) {
    TwipsPlace place;
    place.top = (static_cast<float>(screen.height()) - static_cast<float>(outer.height())) / 2.0f;
    place.left = (static_cast<float>(screen.width()) - static_cast<float>(outer.width())) / 2.0f;
    return place;
}

}  // namespace quarvo
