/*
 * Builds typed figure cells, words them as text by their kind, and looks them up in a table by key
 * and column. A lookup that finds nothing gives an empty cell, which the functions here accept
 * like any other, so a caller can pass the result on without testing it first.
 */
#include "report/rendering/figure_table.h"

#include "dump/values.h"
#include "report/rendering/figure_values.h"

namespace quarvo {

FigureCell FigureCell::count(std::size_t vehicles) {
    return {FigureKind::Count, static_cast<double>(vehicles)};
}

FigureCell FigureCell::speed(double speed) {
    return {FigureKind::Speed, speed};
}

FigureCell FigureCell::decimal(double value) {
    return {FigureKind::Decimal, value};
}

// The per cent goes into the same member as a range's high end; only the kind tells which it is.
FigureCell FigureCell::share(const VehicleShare& share) {
    return {FigureKind::Share, static_cast<double>(share.vehicles), share.percent};
}

FigureCell FigureCell::range(double low, double high) {
    return {FigureKind::Range, low, high};
}

FigureCell FigureCell::moment(const SurveyMoment& moment) {
    FigureCell cell(FigureKind::Moment, 0);
    cell.moment_ = moment;
    return cell;
}

FigureCell FigureCell::text(std::string latin1) {
    FigureCell cell(FigureKind::Text, 0);
    cell.text_ = std::move(latin1);
    return cell;
}

FigureCell FigureCell::mark(bool yes) {
    return {FigureKind::Mark, yes ? 1.0 : 0.0};
}

FigureCell FigureCell::difference(double value) {
    return {FigureKind::Difference, value};
}

FigureCell FigureCell::speed_difference(double value) {
    return {FigureKind::SpeedDifference, value};
}

FigureCell FigureCell::traffic(double vehicles_a_day) {
    return {FigureKind::Traffic, vehicles_a_day};
}

// Only an empty cell gives none: a moment or a text gives the 0 it was built with.
std::optional<double> number_of(const FigureCell& cell) {
    if (cell.empty()) return std::nullopt;
    return cell.value();
}

// The kind is checked first because a range from 35 to 45 would otherwise come out as 45 per cent.
FigureCell percent_of(const FigureCell& share) {
    if (share.kind() != FigureKind::Share) return {};
    return FigureCell::decimal(share.percent());
}

std::string FigureText::joined() const {
    return share.empty() ? value : value + " (" + share + " %)";
}

std::string signed_text(double value) {
    // The sign is decided after rounding: 0.004 and -0.004 both give "0.00", while 1.25 gives
    // "+1.25".
    std::string text = format_number(value, "0.00");
    if (text == "-0.00") text = "0.00";
    return value > 0 && text != "0.00" ? "+" + text : text;
}

FigureText figure_text(const FigureCell& cell) {
    switch (cell.kind()) {
        case FigureKind::Empty:
            return {};
        case FigureKind::Count:
        case FigureKind::Speed:
            return {number_text(cell.value()), {}};
        case FigureKind::Decimal:
            return {one_decimal(cell.value()), {}};
        case FigureKind::Traffic:
            return {whole_vehicles(cell.value()), {}};
        case FigureKind::Share:
            return {number_text(cell.value()), one_decimal(cell.percent())};
        case FigureKind::Range:
            return {speed_text(cell.value()) + " to under " + speed_text(cell.high()), {}};
        case FigureKind::Moment:
            return {moment_text(cell.moment()), {}};
        case FigureKind::Text:
            return {cell.text(), {}};
        case FigureKind::Mark:
            return {cell.value() != 0 ? "yes" : "no", {}};
        case FigureKind::Difference:
            return {signed_text(cell.value()), {}};
        case FigureKind::SpeedDifference: {
            // Measured speeds: their difference is as exact as they are.
            const std::string text = number_text(cell.value());
            // Only the plus is added here; a negative number brings its own minus, and 0 stays
            // unsigned.
            return {cell.value() > 0 ? "+" + text : text, {}};
        }
    }
    // Each kind returns within the switch, so this is reached only by a value outside the enum.
    return {};
}

// The pointer leads into `rows` and holds only until they are changed. Of several rows with one
// key, the later ones are not reached.
const FigureRow* FigureTable::find(std::string_view key) const {
    for (const FigureRow& row : rows)
        if (row.key == key) return &row;
    return nullptr;
}

FigureCell FigureTable::cell(std::string_view key, std::size_t column) const {
    const FigureRow* row = find(key);
    // A row may have fewer cells than the table has columns, so the column is checked for each
    // row.
    if (row == nullptr || column >= row->cells.size()) return {};
    return row->cells[column];
}

}  // namespace quarvo
