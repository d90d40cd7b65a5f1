#include "report/rendering/figure_json.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "dump/text_escapes.h"
#include "dump/values.h"
#include "report/rendering/figure_values.h"

namespace quarvo {
namespace {

using json::Object;

// A key's parts: "percentiles.p50" is the member "p50" of "percentiles", "bands[]" an element
// of the list "bands", "headways.bins[].vehicles" the member "vehicles" of each element of the
// list "bins" of "headways".
struct KeyParts {
    std::string_view name;
    std::string_view rest;  // the key within `name`
    bool element = false;
};

KeyParts parts_of(std::string_view key) {
    const std::size_t dot = key.find('.');
    std::string_view head = key.substr(0, dot);
    const std::string_view rest =
        dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
    const bool element = head.size() > 2 && head.substr(head.size() - 2) == "[]";
    if (element) head.remove_suffix(2);
    return {head, rest, element};
}

bool is_object(FigureKind kind) {
    return kind == FigureKind::Share || kind == FigureKind::Range;
}

// The members of a share or a range, into the object that holds them.
void put_members(Object& o, const FigureCell& cell) {
    if (cell.kind() == FigureKind::Share)
        o.number("vehicles", cell.value()).decimal("percent", cell.percent());
    else if (cell.kind() == FigureKind::Range)
        o.number("low", cell.value()).number("high", cell.high());
}

const FigureCell& cell_at(const FigureRow& row, std::size_t column) {
    static const FigureCell none;
    return column < row.cells.size() ? row.cells[column] : none;
}

// A row under what remains of its key.
struct Keyed {
    const FigureRow* row;
    std::string_view key;
};

void put_keyed(Object& o, const std::vector<Keyed>& rows, std::size_t column);

// The JSON of a run of rows under one name.
std::string run_json(const std::vector<Keyed>& rows, bool element, std::size_t column) {
    if (element) {
        std::vector<std::string> elements;
        for (const Keyed& keyed : rows) {
            const FigureCell& cell = cell_at(*keyed.row, column);
            if (cell.empty()) continue;
            Object item;
            for (const auto& [key, detail] : keyed.row->details) item.raw(key, figure_json(detail));
            if (keyed.key.empty())
                put_members(item, cell);
            else
                item.raw(keyed.key, figure_json(cell));
            elements.push_back(item.str());
        }
        return json::array(elements);
    }
    const bool members = std::any_of(rows.begin(), rows.end(),
                                     [](const Keyed& keyed) { return !keyed.key.empty(); });
    if (rows.size() == 1 && !members && !is_object(rows.front().row->kind))
        return figure_json(cell_at(*rows.front().row, column));
    const bool any = std::any_of(rows.begin(), rows.end(), [&](const Keyed& keyed) {
        return !cell_at(*keyed.row, column).empty();
    });
    if (!any) return "null";
    Object object;
    if (members)
        put_keyed(object, rows, column);
    else
        for (const Keyed& keyed : rows) put_members(object, cell_at(*keyed.row, column));
    return object.str();
}

// Each run of rows of one name as one member of `o`; a row without a key ends a run.
void put_keyed(Object& o, const std::vector<Keyed>& rows, std::size_t column) {
    for (std::size_t i = 0; i < rows.size();) {
        if (rows[i].key.empty()) {
            ++i;
            continue;
        }
        const KeyParts parts = parts_of(rows[i].key);
        std::vector<Keyed> run;
        for (; i < rows.size() && !rows[i].key.empty(); ++i) {
            const KeyParts next = parts_of(rows[i].key);
            if (next.name != parts.name || next.element != parts.element) break;
            run.push_back({rows[i].row, next.rest});
        }
        o.raw(parts.name, run_json(run, parts.element, column));
    }
}

}  // namespace

std::string figure_json(const FigureCell& cell) {
    switch (cell.kind()) {
        case FigureKind::Empty:
            return "null";
        case FigureKind::Count:
        case FigureKind::Speed:
            return number_text(cell.value());
        case FigureKind::Decimal:
        case FigureKind::Traffic:  // a file keeps the decimal the window rounds away
            return one_decimal(cell.value());
        case FigureKind::Share:
        case FigureKind::Range: {
            Object o;
            put_members(o, cell);
            return o.str();
        }
        case FigureKind::Moment:
            return json_string(moment_text(cell.moment()));
        case FigureKind::Text:
            return json_string(cell.text());
        case FigureKind::Mark:
            return cell.value() != 0 ? "true" : "false";
        case FigureKind::Difference:
        case FigureKind::SpeedDifference: {
            const std::string text = format_number(cell.value(), "0.00");
            return text == "-0.00" ? std::string("0.00") : text;
        }
    }
    return "null";
}

void put_figures(Object& o, const FigureTable& table, std::size_t column) {
    std::vector<Keyed> rows;
    rows.reserve(table.rows.size());
    for (const FigureRow& row : table.rows) rows.push_back({&row, row.key});
    put_keyed(o, rows, column);
}

}  // namespace quarvo
