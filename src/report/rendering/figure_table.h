#pragma once

// The figures of a report, a comparison or a history as one typed table, built once and
// rendered by every output: the texts of the window, the PDF and the CSV through figure_text,
// the JSON by each row's key (figure_json.h), the workbook as numbers with their number formats
// (figure_xlsx.h). Whether a figure is given at all is decided where the table is built, never
// by an output. Texts are Latin-1, as the stored ones are.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/rendering/figure_values.h"

namespace quarvo {

// What a figure is, which decides how each output writes it.
enum class FigureKind {
    Empty,            // not worked out: nothing was measured, or it does not apply
    Count,            // a number of vehicles
    Speed,            // a measured speed, as it is
    Decimal,          // a mean or a deviation, with one decimal
    Share,            // vehicles, with their per cent of the vehicles measured
    Range,            // speeds from `value` up to, not including, `high`: the pace
    Moment,           // a minute of the survey's clock
    Text,             // words
    Mark,             // yes or no
    Difference,       // after minus before, with two decimals and its sign
    SpeedDifference,  // after minus before of two measured speeds, as exact as they are
    Traffic,          // vehicles a day, an average of days: shown to whole vehicles
};

class FigureCell {
  public:
    FigureCell() = default;
    static FigureCell count(std::size_t vehicles);
    static FigureCell speed(double speed);
    static FigureCell decimal(double value);
    static FigureCell share(const VehicleShare& share);
    static FigureCell range(double low, double high);
    static FigureCell moment(const SurveyMoment& moment);
    static FigureCell text(std::string latin1);
    static FigureCell mark(bool yes);
    static FigureCell difference(double value);
    static FigureCell speed_difference(double value);
    static FigureCell traffic(double vehicles_a_day);

    FigureKind kind() const { return kind_; }
    bool empty() const { return kind_ == FigureKind::Empty; }
    // The number: the count, the speed, the decimal, the vehicles of a share, the low end of a
    // range, the difference; 1 or 0 for a mark.
    double value() const { return value_; }
    // The share's per cent, or the range's high end.
    double percent() const { return second_; }
    double high() const { return second_; }
    const SurveyMoment& moment() const { return moment_; }
    const std::string& text() const { return text_; }

  private:
    FigureCell(FigureKind kind, double value, double second = 0)
        : kind_(kind), value_(value), second_(second) {}

    FigureKind kind_ = FigureKind::Empty;
    double value_ = 0;
    double second_ = 0;
    SurveyMoment moment_;
    std::string text_;
};

// A cell of `value` made by `make`, empty for none.
template <class Value, class Make>
FigureCell cell_of(const std::optional<Value>& value, Make make) {
    return value ? make(*value) : FigureCell();
}

// The number of a cell; none when it is empty.
std::optional<double> number_of(const FigureCell& cell);
// A share's per cent as a figure of its own, with one decimal; empty for any other cell.
FigureCell percent_of(const FigureCell& share);

// A figure as the texts write it: the value ("6", "35.5", "35 to under 45", "06/09/2001 08:00
// PM", "+1.25", "2867" for a traffic of 2866.7) and, apart, a share's per cent ("60.0"); both
// empty for an empty cell. Every text of a figure comes from here.
struct FigureText {
    std::string value;
    std::string share;
    // "6 (60.0 %)", or the value alone.
    std::string joined() const;
};
FigureText figure_text(const FigureCell& cell);

// A difference with two decimals and its sign: "+1.25", "-0.40", "0.00".
std::string signed_text(double value);

// One figure of a table: its cells are the table's columns, all vehicles and each direction.
struct FigureRow {
    // What its figures are (an empty cell is none): a range or a share is one line of a text
    // table but two columns or rows of a sheet, whether or not a group has it.
    FigureKind kind = FigureKind::Count;
    // Where the JSON puts it: "mean", "percentiles.p50" (a member of the object "percentiles"),
    // "bands[]" (an element of the list "bands", left out where empty). Rows of one key in a row
    // are one object, their cells' members together; an object without a figure is null. Empty
    // for a figure the JSON does not give.
    std::string key;
    std::string label;
    std::string unit;  // the speed unit, "%", or empty for a number of vehicles
    std::vector<FigureCell> cells;
    // What the row's JSON element says of itself before its cell's figures (a speed band's
    // field and speeds).
    std::vector<std::pair<std::string, FigureCell>> details;
    // False for a figure the survey cannot have at all (a share over a posted limit that does not
    // read): the tables leave the row out, the JSON gives it as null or as an empty list.
    bool applies = true;
};

struct FigureTable {
    std::vector<FigureRow> rows;

    // The first row of `key`; none when there is none.
    const FigureRow* find(std::string_view key) const;
    // The cell of `key` in `column`; empty when there is none.
    FigureCell cell(std::string_view key, std::size_t column) const;
};

}  // namespace quarvo
