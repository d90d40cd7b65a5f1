#pragma once

// Figures (figure_table.h) in a workbook's cells: numbers as numbers, with the number format each
// kind of figure has.

#include <utility>

#include "report/rendering/figure_table.h"
#include "report/rendering/xlsx_book.h"

namespace quarvo {

// The figure in the sheet's next cell: a count, a speed or a share's vehicles as they are, a mean
// with one decimal, a difference signed with two decimals, a moment as a date and time, a mark
// as a truth value, a range's low end (range_ends gives both); an empty cell for an empty figure.
XlsxSheet& put_figure(XlsxSheet& sheet, const FigureCell& cell);
// A share's per cent with one decimal in the next cell; an empty cell for any other figure.
XlsxSheet& put_share(XlsxSheet& sheet, const FigureCell& cell);

// A range's low and high ends as speeds; both empty for an empty cell.
std::pair<FigureCell, FigureCell> range_ends(const FigureCell& cell);

}  // namespace quarvo
