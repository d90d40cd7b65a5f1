#pragma once

// Workbooks for a spreadsheet, written by libxlsxwriter in its constant-memory mode: the rows of
// each sheet are written in order, one row at a time, and each row leaves memory for a temporary
// file once the next one starts, so that a survey of a million vehicles costs no more memory than
// one of a hundred. Numbers are numbers, dates and times spreadsheet dates with a display format;
// each table has a frozen heading row and columns as wide as their widest cell.
//
// The workbook is put together in a private temporary folder, then copied to its path through
// SavedFile, so that it appears there whole or not at all, and a device or a pipe is treated as
// every other output treats it. Texts are Latin-1, as the stored ones are.

#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dump/values.h"
#include "report/rendering/figure_values.h"

// libxlsxwriter's types, which only xlsx_book.cpp needs whole.
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace quarvo {

// How a number is shown; the value stays whole.
enum class CellFormat {
    General,
    OneDecimal,   // 35.2
    TwoDecimals,  // 35.25
    Signed,       // +1.25, -0.40, 0.00: a difference
    DateTime,     // 2001-06-09 14:05
    Date,         // 2001-06-09
    Time,         // 14:05
    Whole,        // 2867: a figure kept with its decimals, shown as whole vehicles
};
inline constexpr std::size_t cell_formats = 8;

// The rows a sheet can hold, its heading row included.
inline constexpr std::uint32_t sheet_rows_at_most = 1048576;

class XlsxBook;

class XlsxSheet {
  public:
    XlsxSheet(XlsxBook& book, lxw_worksheet* sheet, std::string name);

    const std::string& name() const { return name_; }
    // The first row: bold, and frozen so that it stays in view as the rows scroll by.
    void heading(const std::vector<std::string>& names);
    // The cells of the current row, left to right; end_row() moves on to the next row.
    XlsxSheet& text(std::string_view latin1);
    XlsxSheet& number(double value, CellFormat format = CellFormat::General);
    // An empty cell for none.
    XlsxSheet& number(const std::optional<double>& value, CellFormat format = CellFormat::General);
    XlsxSheet& count(std::size_t value);
    XlsxSheet& moment(const SurveyMoment& moment);
    XlsxSheet& date(const Date& date);
    XlsxSheet& clock(int hour, int minute);
    XlsxSheet& boolean(bool value);
    // A stored text: a number when the whole of it reads as one, the text as it is otherwise.
    XlsxSheet& stored(const std::optional<std::string>& latin1);
    // A stored date ("06/09/2001") or 24-hour clock time ("14:05") as a date or a time; a text
    // that does not read as one stays as it is.
    XlsxSheet& stored_date(const std::string& latin1);
    XlsxSheet& stored_clock(const std::string& latin1);
    XlsxSheet& blank();
    void end_row();
    // The row the next cells go to: the rows written so far, the heading included.
    std::uint32_t row() const { return row_; }
    std::uint16_t column() const { return column_; }

    // The columns as wide as their widest cell; called once all rows are written.
    void fit_columns();

  private:
    void widen(std::size_t characters);
    XlsxSheet& next_cell();
    void go_on();

    XlsxBook* book_;
    lxw_worksheet* sheet_;
    std::string name_;
    std::vector<std::string> heading_;
    std::vector<lxw_worksheet*> parts_;  // the sheets it went on to
    std::uint32_t row_ = 0;
    std::uint16_t column_ = 0;
    std::vector<std::size_t> widths_;
};

enum class ChartKind { Columns, StackedColumns, Lines };

// A column of a sheet's rows, drawn against the text of another column of the same rows.
struct ChartSeries {
    std::string name;
    const XlsxSheet* sheet = nullptr;
    std::uint32_t first_row = 0;
    std::uint32_t last_row = 0;
    std::uint16_t categories = 0;
    std::uint16_t values = 0;
};

struct ChartSpec {
    ChartKind kind = ChartKind::Columns;
    std::string title;
    std::string x_title;
    std::string y_title;
    std::vector<ChartSeries> series;
};

class XlsxBook {
  public:
    XlsxBook();
    ~XlsxBook();
    XlsxBook(const XlsxBook&) = delete;
    XlsxBook& operator=(const XlsxBook&) = delete;

    // A sheet of its own name, at most 31 characters, none of []:*?/\.
    XlsxSheet& add_sheet(const std::string& name);
    // A native chart of the sheets' own cells, its top left corner at a cell of `on`.
    void add_chart(XlsxSheet& on, std::uint32_t row, std::uint16_t column, const ChartSpec& spec);
    // Closes the workbook and copies it to `path`; failures in the operator's words.
    Result<Done, QString> save(const QString& path);

    // For the sheets: the format of a kind of cell, and the first failure met.
    lxw_format* format(CellFormat format) const;
    lxw_worksheet* add_worksheet(const std::string& name);
    lxw_format* heading_format() const { return heading_; }
    void note(int error);

  private:
    QTemporaryDir folder_;
    QString folder_reason_;  // why there is no temporary folder
    std::string file_;
    lxw_workbook* book_ = nullptr;
    lxw_format* heading_ = nullptr;
    std::vector<lxw_format*> formats_;
    std::vector<std::unique_ptr<XlsxSheet>> sheets_;
    int error_ = 0;
};

}  // namespace quarvo
