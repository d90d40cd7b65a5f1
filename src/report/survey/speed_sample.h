#pragma once

// The numbers a report keeps of each vehicle until its figures are worked out: the speeds of a
// group and the records' offsets. A survey holds millions of vehicles whose speeds are whole
// numbers of a few hundred at most and whose offsets are whole seconds, so those are held in two
// or four bytes, and a group's speeds counted by value once they are many; any other number is
// kept as it is beside them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "report/survey/confidence_intervals.h"

namespace quarvo {

class SpeedSample {
  public:
    void add(double speed);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Every speed, from the slowest; the sample is left empty.
    std::vector<double> take_sorted();
    // Each distinct speed from the slowest with its vehicles, as speed_counts gives them of the
    // sorted list, without making the list; the sample is left empty.
    std::vector<SpeedCount> take_counted();
    // Whether every speed is a whole number below 1024, as those read from a dump always are.
    bool all_whole() const { return others_.empty(); }
    // The speeds of each whole value from 0, when all_whole; as many counts as reach the fastest,
    // or more.
    std::vector<std::size_t> whole_counts() const;

  private:
    std::vector<std::uint16_t> listed_;  // whole speeds until they are many
    std::vector<std::size_t> counts_;    // then by whole speed from 0 to the fastest
    std::uint16_t fastest_ = 0;          // of those listed
    std::vector<double> others_;
    std::size_t size_ = 0;
};

// A sign's records come with their offsets in order, each a few seconds after the one before:
// while they do, each is kept as its step from the one before in a byte, a longer step as the
// offset itself beside them, with the offset at every few thousandth place to start a search
// from. One out of order, and the whole seconds are held in four bytes each from then on.
class RecordOffsets {
  public:
    void add(double seconds);
    // Called once, after the last add and before place_of.
    void sort();
    // The place from 1 of the first offset not below `seconds` among all in order, and the
    // offset before it, if any.
    std::pair<std::size_t, std::optional<double>> place_of(double seconds) const;

  private:
    struct Mark {
        std::uint32_t offset;  // at the mark's place
        std::size_t far;       // the far_ offsets before it
    };
    void add_whole(std::uint32_t seconds);
    // Of the whole offsets in order: how many are below `seconds`, and the last of them.
    std::pair<std::size_t, std::optional<std::uint32_t>> stepped_below(double seconds) const;

    bool in_order_ = true;
    std::vector<std::uint8_t> steps_;  // while in order
    std::vector<std::uint32_t> far_;   // where a step did not fit in its byte
    std::vector<Mark> marks_;
    std::uint32_t last_ = 0;
    std::vector<std::uint32_t> whole_;  // once one came out of order
    std::vector<double> others_;
};

}  // namespace quarvo
