/*
 * Puts a figure into a workbook by its kind, which decides both the type of the cell and its
 * number format. A share and a range hold two numbers but put_figure writes one, so put_share and
 * range_ends give a caller the rest for a column of its own.
 */
#include "report/rendering/figure_xlsx.h"

#include <utility>

namespace quarvo {

XlsxSheet& put_figure(XlsxSheet& sheet, const FigureCell& cell) {
    switch (cell.kind()) {
        case FigureKind::Empty:
            return sheet.blank();
        case FigureKind::Count:
        case FigureKind::Speed:
        case FigureKind::Share:
        case FigureKind::Range:
            // For a share this is its vehicles and for a range its low end.
            return sheet.number(cell.value());
        case FigureKind::Decimal:
            return sheet.number(cell.value(), CellFormat::OneDecimal);
        case FigureKind::Traffic:
            return sheet.number(cell.value(), CellFormat::Whole);
        case FigureKind::Moment:
            return sheet.moment(cell.moment());
        case FigureKind::Text:
            return sheet.text(cell.text());
        case FigureKind::Mark:
            return sheet.boolean(cell.value() != 0);
        case FigureKind::Difference:
        case FigureKind::SpeedDifference:
            return sheet.number(cell.value(), CellFormat::Signed);
    }
    // Whatever the kind, one cell is written, so that the figures after it keep their columns.
    return sheet.blank();
}

XlsxSheet& put_share(XlsxSheet& sheet, const FigureCell& cell) {
    // Another kind still takes a cell, which keeps the row in step with rows that do hold a share.
    if (cell.kind() != FigureKind::Share) return sheet.blank();
    return sheet.number(cell.percent(), CellFormat::OneDecimal);
}

std::pair<FigureCell, FigureCell> range_ends(const FigureCell& cell) {
    if (cell.kind() != FigureKind::Range) return {};
    // A range from 40 to 55 becomes two speeds, 40 and 55, that put_figure writes like any other.
    return {FigureCell::speed(cell.value()), FigureCell::speed(cell.high())};
}

}  // namespace quarvo
