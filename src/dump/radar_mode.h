#pragma once

// What a survey's radar mode means for its speeds: their unit, and the widths of the summary's
// pace band and speed bands. Only "MPH" and "KPH" are modes, compared exactly ("mph" is neither).

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarvo {

struct RadarMode {
    std::string_view unit;    // "mph" or "km/h"
    int32_t pace_half_width;  // the pace band reaches this far on each side of the average
    int32_t band_width;       // each band above the posted limit is this wide
};

inline std::optional<RadarMode> radar_mode(std::string_view mode) {
    if (mode == "MPH") return RadarMode{"mph", 5, 5};
    if (mode == "KPH") return RadarMode{"km/h", 10, 10};
    return std::nullopt;
}

}  // namespace quarvo
