#pragma once

// What the summary's statements read of a batch's Veh_Data rows, counted from the rows' texts as
// they are stored or read back: the speeds by whole value, the vehicles by direction, the
// largest offset. The import counts its rows so while it plans them, so that the summary needs no
// statement over the rows it has just written. Only whole numbers are counted: a speed that is
// not a whole number from 0 to 4095, or an offset that is not a whole number, leaves the tally
// inexact, and its reader asks the engine instead, whose arithmetic on other numbers (sums of
// real numbers in the order it reads them, PostgreSQL's exact decimals) the counts cannot repeat.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quarvo {

class VehicleTally {
  public:
    // The speeds counted by value: 0 to this, less one.
    static constexpr std::size_t speed_values = 4096;

    // One row: its Veh_Direction, Speed and Offset as stored (none: null).
    void add(std::optional<std::string_view> direction, std::optional<std::string_view> speed,
             std::optional<std::string_view> offset);

    bool exact() const { return exact_; }
    // The rows of each whole speed from 0, as far as the fastest.
    std::span<const std::size_t> by_speed() const { return by_speed_; }
    // The rows whose direction is exactly "+", "-" or "?".
    std::size_t approaching() const { return approaching_; }
    std::size_t receding() const { return receding_; }
    std::size_t unknown() const { return unknown_; }
    // None without a row that has an offset.
    std::optional<std::int64_t> largest_offset() const { return largest_offset_; }

  private:
    std::vector<std::size_t> by_speed_;
    std::size_t approaching_ = 0;
    std::size_t receding_ = 0;
    std::size_t unknown_ = 0;
    std::optional<std::int64_t> largest_offset_;
    bool exact_ = true;
};

}  // namespace quarvo
