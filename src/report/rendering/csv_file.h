#pragma once

// CSV files as RFC 4180 has them: fields separated by commas, CR LF after every record, a field
// holding a comma, a quote or a line break in quotes with its quotes doubled; UTF-8.
//
// Every cell goes through CsvCell, which decides by what the cell holds how it is written. A
// spreadsheet takes a cell that starts with "=", "+", "-" or "@" (or a tab or a carriage return
// before one) for a formula: a stored location "=HYPERLINK(...)" would become a live link, so a
// text that starts so is written after an apostrophe, as spreadsheet makers advise, and shows as
// the text it is. A number is no formula and is written as it is, "-5" as -5. A sign alone, a
// record's direction "+" or "-", starts no formula either (LibreOffice shows it as the sign, as it
// does "+ approaching") and stays as it is.

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/rendering/saved_file.h"

namespace quarvo {

class CsvCell {
  public:
    // A text: anything read from the database or a dump (a location, a zone, a batch number, a
    // record's direction, a download's source), and our words around them. Latin-1.
    CsvCell(std::string latin1) : text_(std::move(latin1)) {}
    CsvCell(const char* latin1) : text_(latin1) {}
    // A value that is a number: a figure worked out, or a number column's value as stored. One
    // that does not read wholly as a number (a figure in words, "35 to under 45") is a text.
    static CsvCell number(std::string latin1) { return CsvCell(std::move(latin1), Kind::Number); }
    // What the field holds, Latin-1, before the record quotes it.
    std::string field() const;

  private:
    enum class Kind { Text, Number };
    CsvCell(std::string latin1, Kind kind) : text_(std::move(latin1)), kind_(kind) {}

    std::string text_;
    Kind kind_ = Kind::Text;
};

// The cell of a Veh_Data field's stored value: a number column's a number, any other's a text;
// an empty text for null.
CsvCell vehicle_field_cell(std::string_view field, const std::optional<std::string>& value);
// Whether vehicle_field_cell makes a number of the field's values.
bool is_vehicle_number_field(std::string_view field);

// One record of cells, CR LF included, in UTF-8.
std::string csv_record(const std::vector<CsvCell>& cells);

// A CSV file that appears at its path only when complete.
class CsvFile {
  public:
    explicit CsvFile(const QString& path) : file_(path), path_(path) {}

    bool open() { return file_.open(); }
    void add(const std::vector<CsvCell>& cells);
    // The same a cell at a time, without a cell made of each, for files of millions of records:
    // a text, or a number (CsvCell::number), then the end of the record.
    void cell(std::string_view latin1, bool number = false);
    void end_record();
    bool commit();
    // "The file PATH cannot be written: REASON."
    QString failure() const { return cannot_write_message(path_, file_.reason()); }

  private:
    void flush();

    SavedFile file_;
    QString path_;
    std::string pending_;
    bool first_cell_ = true;  // of the record being added
};

}  // namespace quarvo
