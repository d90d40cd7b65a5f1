#pragma once

// A figure table (figure_table.h) as JSON members: one column of it (a group's figures) under
// its rows' keys, so that a figure added to the table is in the JSON where its key puts it.

#include <cstddef>
#include <string>

#include "report/rendering/figure_table.h"
#include "report/rendering/json_writer.h"

namespace quarvo {

// A cell as JSON: a number as the texts write it, a text, true or false, a share's {"vehicles",
// "percent"} or a range's {"low", "high"}, a difference with two decimals (0.00, never -0.00);
// null for an empty cell.
std::string figure_json(const FigureCell& cell);

// The figures of `column`, each under its row's key in the rows' order (FigureRow::key); the rows
// without a key are left out.
void put_figures(json::Object& o, const FigureTable& table, std::size_t column);

}  // namespace quarvo
