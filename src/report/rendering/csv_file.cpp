#include "report/rendering/csv_file.h"

#include <algorithm>

#include "database/schema.h"
#include "dump/text_escapes.h"
#include "dump/values.h"

namespace quarvo {
namespace {

// The first characters that make a spreadsheet read a cell as a formula, as OWASP lists them.
bool starts_as_formula(std::string_view text) {
    if (text.empty() || text == "+" || text == "-") return false;
    switch (text.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

// A field at the end of `out`, `prefix` before its text: most fields are plain ASCII, which goes
// as it is.
void append_field(std::string& out, std::string_view prefix, std::string_view latin1) {
    const bool plain = std::all_of(latin1.begin(), latin1.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != ',' && c != '"' && c != '\r' &&
               c != '\n';
    });
    if (plain) {
        out += prefix;
        out += latin1;
        return;
    }
    const std::string field = latin1_to_utf8(std::string(prefix) + std::string(latin1));
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A cell's field: a number as it is, a text that starts as a formula after an apostrophe.
void append_cell(std::string& out, std::string_view latin1, bool number) {
    const bool as_number = number && parse_number(latin1);
    append_field(out, !as_number && starts_as_formula(latin1) ? "'" : "", latin1);
}

// The record at the end of `out`.
void append_record(std::string& out, const std::vector<CsvCell>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ',';
        append_field(out, {}, cells[i].field());
    }
    out += "\r\n";
}

}  // namespace

std::string CsvCell::field() const {
    if (kind_ == Kind::Number && parse_number(text_)) return text_;
    return starts_as_formula(text_) ? "'" + text_ : text_;
}

bool is_vehicle_number_field(std::string_view field) {
    return std::any_of(veh_data_number_fields.begin(), veh_data_number_fields.end(),
                       [&](const char* name) { return field == name; });
}

CsvCell vehicle_field_cell(std::string_view field, const std::optional<std::string>& value) {
    std::string text = value.value_or(std::string());
    return is_vehicle_number_field(field) ? CsvCell::number(std::move(text))
                                          : CsvCell(std::move(text));
}

std::string csv_record(const std::vector<CsvCell>& cells) {
    std::string record;
    append_record(record, cells);
    return record;
}

void CsvFile::add(const std::vector<CsvCell>& cells) {
    append_record(pending_, cells);
    if (pending_.size() >= 1 << 16) flush();
}

void CsvFile::cell(std::string_view latin1, bool number) {
    if (!first_cell_) pending_ += ',';
    first_cell_ = false;
    append_cell(pending_, latin1, number);
}

void CsvFile::end_record() {
    pending_ += "\r\n";
    first_cell_ = true;
    if (pending_.size() >= 1 << 16) flush();
}

void CsvFile::flush() {
    if (!pending_.empty()) file_.write(pending_.data(), pending_.size());
    pending_.clear();
}

bool CsvFile::commit() {
    flush();
    return file_.commit();
}

}  // namespace quarvo
