#include "report/rendering/figure_json.h"

#include <string_view>
#include <vector>

#include "dump/text_escapes.h"
#include "dump/values.h"
#include "report/rendering/figure_values.h"

namespace quarvo {
namespace {

using json::Object;

// A key's parts: "percentiles.p50" is the member "p50" of "percentiles", "bands[]" an element
// of the list "bands".
struct KeyParts {
    std::string_view name;
    std::string_view member;
    bool element = false;
};

KeyParts parts_of(std::string_view key) {
    if (key.size() > 2 && key.substr(key.size() - 2) == "[]")
        return {key.substr(0, key.size() - 2), {}, true};
    const std::size_t dot = key.find('.');
    if (dot == std::string_view::npos) return {key, {}, false};
    return {key.substr(0, dot), key.substr(dot + 1), false};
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

// The JSON of a run of rows under one name.
std::string rows_json(const std::vector<const FigureRow*>& rows, const KeyParts& parts,
                      std::size_t column) {
    if (parts.element) {
        std::vector<std::string> elements;
        for (const FigureRow* row : rows) {
            const FigureCell& cell = cell_at(*row, column);
            if (cell.empty()) continue;
            Object element;
            for (const auto& [key, detail] : row->details) element.raw(key, figure_json(detail));
            put_members(element, cell);
            elements.push_back(element.str());
        }
        return json::array(elements);
    }
    if (rows.size() == 1 && parts.member.empty() && !is_object(rows.front()->kind))
        return figure_json(cell_at(*rows.front(), column));
    Object object;
    bool any = false;
    for (const FigureRow* row : rows) {
        const FigureCell& cell = cell_at(*row, column);
        any = any || !cell.empty();
        if (!parts.member.empty())
            object.raw(parts_of(row->key).member, figure_json(cell));
        else
            put_members(object, cell);
    }
    return any ? object.str() : "null";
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
    const std::vector<FigureRow>& rows = table.rows;
    for (std::size_t i = 0; i < rows.size();) {
        if (rows[i].key.empty()) {
            ++i;
            continue;
        }
        const KeyParts parts = parts_of(rows[i].key);
        std::vector<const FigureRow*> run;
        for (; i < rows.size() && !rows[i].key.empty(); ++i) {
            const KeyParts next = parts_of(rows[i].key);
            if (next.name != parts.name || next.element != parts.element) break;
            run.push_back(&rows[i]);
        }
        o.raw(parts.name, rows_json(run, parts, column));
    }
}

}  // namespace quarvo
