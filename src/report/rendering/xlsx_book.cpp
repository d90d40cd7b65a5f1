/*
 * Builds a workbook through libxlsxwriter, row by row, and copies the finished file to its
 * destination. XlsxBook owns the library's workbook, the shared formats and the temporary folder;
 * an XlsxSheet keeps a row and column cursor, which the cell methods move to the right and
 * end_row() moves down. A failure while cells are written does not stop the caller: it goes to
 * XlsxBook::note(), which keeps the first one, and save() reports it. Sheets, rows and charts come
 * first and save() last, since it fits the columns, closes the workbook and streams it through
 * SavedFile.
 */
#include "report/rendering/xlsx_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "dump/standard_error_aside.h"
#include "dump/text_escapes.h"
#include "report/rendering/figure_values.h"
#include "report/rendering/saved_file.h"

namespace quarvo {
namespace {

// A cell holds at most this many characters; a longer stored text is cut there.
constexpr std::size_t cell_characters_at_most = 32767;
// Columns grow with their widest cell up to this many characters; longer texts run on.
constexpr std::size_t column_characters_at_most = 80;

// Indexed by the value of CellFormat, so the order must follow the enum's. General has no pattern
// and is written without a format.
constexpr std::array<const char*, cell_formats> number_formats = {
    nullptr, "0.0", "0.00", "+0.00;-0.00;0.00", "yyyy-mm-dd hh:mm", "yyyy-mm-dd", "hh:mm", "0",
};

// The characters a number takes as shown, for the width of its column.
std::size_t shown_width(double value, CellFormat format) {
    switch (format) {
        case CellFormat::OneDecimal:
            return one_decimal(value).size();
        case CellFormat::TwoDecimals:
        // The extra character leaves room for a plus sign, which the pattern "0.00" does not give:
        // 1.25 is four characters, "+1.25" five.
        case CellFormat::Signed:
            return format_number(value, "0.00").size() + 1;
        case CellFormat::DateTime:
            // The length of "2001-06-09 14:05"; the date alone takes 10 and the time 5.
            return 16;
        case CellFormat::Date:
            return 10;
        case CellFormat::Time:
            return 5;
        case CellFormat::Whole:
            return format_number(value, "0").size();
        case CellFormat::General:
            break;
    }
    return number_text(value).size();
}

// Spreadsheets count days from 1900; earlier or later years are written as text.
bool spreadsheet_year(int year) {
    // 1900 itself also becomes text: spreadsheets count a 29 February 1900 that never existed,
    // which shifts the serials around it.
    return year > 1900 && year <= 9999;
}

// The same shape as the "yyyy-mm-dd" cell format, so dates kept as text look like the real ones
// beside them.
std::string iso_date(const Date& date) {
    return format_number(date.year, "0000") + "-" + format_number(date.month, "00") + "-" +
           format_number(date.day, "00");
}

// Whole days with the time of day as a fraction; the caller checks spreadsheet_year() first.
double serial_of(const Date& date, int hour, int minute) {
    lxw_datetime when{date.year, date.month, date.day, hour, minute, 0};
    return lxw_datetime_to_excel_datetime(&when);
}

// Qt 6.4 keeps no reason when it cannot make a temporary folder, and the system's error is gone
// by then: the folder itself tells it.
QString unusable_folder_reason(const QString& folder) {
    const QFileInfo info(folder);
    int error = 0;
    if (!info.exists())
        error = ENOENT;
    else if (!info.isDir())
        error = ENOTDIR;
    else if (!info.isWritable())
        error = EACCES;
    // The folder passes the three tests when the cause lies elsewhere, so no system error is made
    // up for it.
    if (error == 0) return QStringLiteral("the system gave no reason");
    return QString::fromLocal8Bit(std::strerror(error));
}

uint8_t chart_type(ChartKind kind) {
    switch (kind) {
        case ChartKind::StackedColumns:
            return LXW_CHART_COLUMN_STACKED;
        case ChartKind::Lines:
            return LXW_CHART_LINE;
        // Leaves the switch for the plain column chart below, which is also the fallback.
        case ChartKind::Columns:
            break;
    }
    return LXW_CHART_COLUMN;
}

}  // namespace

// The sheet may be null when the library could not make one. The cell methods then skip the
// writing but still move the cursor, so callers need no checks of their own.
XlsxSheet::XlsxSheet(XlsxBook& book, lxw_worksheet* sheet, std::string name)
    : book_(&book), sheet_(sheet), name_(std::move(name)) {}

// Must come before the other rows, since the pane is frozen below the sheet's first row. The names
// are kept because go_on() repeats them, and a sheet without a heading is not continued.
void XlsxSheet::heading(const std::vector<std::string>& names) {
    heading_ = names;
    for (const std::string& name : names) {
        if (sheet_ != nullptr)
            book_->note(worksheet_write_string(sheet_, row_, column_, latin1_to_utf8(name).c_str(),
                                               book_->heading_format()));
        // Bold letters are wider.
        widen(name.size() + 2);
        next_cell();
    }
    if (sheet_ != nullptr) worksheet_freeze_panes(sheet_, 1, 0);
    end_row();
}

XlsxSheet& XlsxSheet::next_cell() {
    ++column_;
    return *this;
}

void XlsxSheet::widen(std::size_t characters) {
    // Grows on demand, so trailing columns that were only ever blank have no entry and keep the
    // default width.
    if (widths_.size() <= column_) widths_.resize(column_ + 1, 0);
    widths_[column_] = std::max(widths_[column_], characters);
}

XlsxSheet& XlsxSheet::text(std::string_view latin1) {
    if (latin1.empty()) return blank();
    // Cut while still Latin-1, where a byte is a character: cutting the UTF-8 form could split a
    // letter and would count bytes instead of characters.
    const std::string_view cut = latin1.substr(0, cell_characters_at_most);
    if (sheet_ != nullptr)
        book_->note(
            worksheet_write_string(sheet_, row_, column_, latin1_to_utf8(cut).c_str(), nullptr));
    widen(cut.size());
    return next_cell();
}

XlsxSheet& XlsxSheet::number(double value, CellFormat format) {
    // A cell cannot hold an infinity or a NaN as a number, so it is written in words.
    if (!std::isfinite(value)) return text(number_text(value));
    if (sheet_ != nullptr)
        book_->note(worksheet_write_number(sheet_, row_, column_, value, book_->format(format)));
    widen(shown_width(value, format));
    return next_cell();
}

XlsxSheet& XlsxSheet::number(const std::optional<double>& value, CellFormat format) {
    return value ? number(*value, format) : blank();
}

XlsxSheet& XlsxSheet::count(std::size_t value) {
    // A double holds whole numbers exactly up to 2^53, far above any count of rows.
    return number(static_cast<double>(value));
}

XlsxSheet& XlsxSheet::moment(const SurveyMoment& moment) {
    if (!spreadsheet_year(moment.date.year))
        return text(iso_date(moment.date) + " " + format_number(moment.hour, "00") + ":" +
                    format_number(moment.minute, "00"));
    // The fraction of the serial carries the time, so the cell still sorts and subtracts as a
    // number.
    return number(serial_of(moment.date, moment.hour, moment.minute), CellFormat::DateTime);
}

XlsxSheet& XlsxSheet::date(const Date& date) {
    if (!spreadsheet_year(date.year)) return text(iso_date(date));
    return number(serial_of(date, 0, 0), CellFormat::Date);
}

XlsxSheet& XlsxSheet::clock(int hour, int minute) {
    // A time is a fraction of a day: 14:05 is 845 minutes of 1440, about 0.5868.
    return number(static_cast<double>(hour * 60 + minute) / (24 * 60), CellFormat::Time);
}

XlsxSheet& XlsxSheet::boolean(bool value) {
    if (sheet_ != nullptr)
        book_->note(worksheet_write_boolean(sheet_, row_, column_, value ? 1 : 0, nullptr));
    // The length of "FALSE", the longer of the two words shown.
    widen(5);
    return next_cell();
}

XlsxSheet& XlsxSheet::stored(const std::optional<std::string>& latin1) {
    if (!latin1) return blank();
    // A text that reads as a number but is not finite falls through and keeps its stored spelling.
    if (auto value = parse_number(*latin1); value && std::isfinite(*value)) return number(*value);
    return text(*latin1);
}

XlsxSheet& XlsxSheet::stored_date(const std::string& latin1) {
    if (const auto day = read_date(latin1)) return date(*day);
    return text(latin1);
}

XlsxSheet& XlsxSheet::stored_clock(const std::string& latin1) {
    if (const auto time = header_clock(latin1)) return clock(time->first, time->second);
    return text(latin1);
}

// Writes nothing and leaves the column's width alone; only the cursor moves.
XlsxSheet& XlsxSheet::blank() {
    return next_cell();
}

void XlsxSheet::end_row() {
    ++row_;
    column_ = 0;
    // row_ counts from 0, so this holds once the last row a sheet can have is finished. The
    // heading() called by go_on() ends its own row at row_ 1, so this does not recurse further.
    if (row_ == sheet_rows_at_most && !heading_.empty()) go_on();
}

void XlsxSheet::go_on() {
    // The first sheet joins the list only when a second is needed, so the next name is counted
    // from 2: "Vehicles" goes on to "Vehicles (2)", then "Vehicles (3)".
    if (parts_.empty()) parts_.push_back(sheet_);
    sheet_ = book_->add_worksheet(name_ + " (" + std::to_string(parts_.size() + 1) + ")");
    parts_.push_back(sheet_);
    row_ = 0;
    // heading() assigns its argument to heading_, so it is given a copy rather than the member
    // itself.
    heading(std::vector<std::string>(heading_));
}

void XlsxSheet::fit_columns() {
    // The widths are shared by the sheets of one table, so its continuations line up with the
    // first.
    const std::vector<lxw_worksheet*> sheets = parts_.empty() ? std::vector{sheet_} : parts_;
    for (lxw_worksheet* sheet : sheets) {
        if (sheet == nullptr) continue;
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            // One character of margin, kept between 4 and 80: a widest cell of 12 gives 13, one of
            // 200 gives 80, and an empty column gives 4.
            const std::size_t characters = std::min(widths_[c] + 1, column_characters_at_most);
            const auto column = static_cast<lxw_col_t>(c);
            book_->note(worksheet_set_column(
                sheet, column, column, static_cast<double>(std::max<std::size_t>(characters, 4)),
                nullptr));
        }
    }
}

XlsxBook::XlsxBook() {
    // Without a folder book_ stays null: add_worksheet() then returns null, cells are skipped, and
    // save() gives the reason kept here.
    if (!folder_.isValid()) {
        error_ = LXW_ERROR_CREATING_TMPFILE;
        folder_reason_ = folder_.errorString();
        if (folder_reason_.isEmpty()) folder_reason_ = unusable_folder_reason(QDir::tempPath());
        return;
    }
    file_ = QFile::encodeName(folder_.filePath(QStringLiteral("workbook.xlsx"))).toStdString();
    // libxlsxwriter keeps each sheet's rows in a temporary file of its own until it closes.
    std::string folder = QFile::encodeName(folder_.path()).toStdString();
    lxw_workbook_options options{};
    // Rows already passed have left memory, so a sheet cannot go back to an earlier row.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    const StandardErrorAside aside;
    book_ = workbook_new_opt(file_.c_str(), &options);
    if (book_ == nullptr) {
        error_ = LXW_ERROR_CREATING_XLSX_FILE;
        return;
    }
    heading_ = workbook_add_format(book_);
    format_set_bold(heading_);
    for (const char* pattern : number_formats) {
        lxw_format* format = nullptr;
        if (pattern != nullptr) {
            format = workbook_add_format(book_);
            format_set_num_format(format, pattern);
        }
        formats_.push_back(format);
    }
}

// This body runs before folder_ is destroyed, so the library lets go of its temporary files while
// their folder still exists.
XlsxBook::~XlsxBook() {
    // A workbook never saved is dropped with its temporary files.
    if (book_ != nullptr) lxw_workbook_free(book_);
}

lxw_format* XlsxBook::format(CellFormat format) const {
    const auto index = static_cast<std::size_t>(format);
    // A kind without an entry gets null, the library's default format. The list is also empty when
    // the workbook could not be made.
    return index < formats_.size() ? formats_[index] : nullptr;
}

void XlsxBook::note(int error) {
    // The first failure is kept because later ones often only follow from it.
    if (error_ == LXW_NO_ERROR) error_ = error;
}

lxw_worksheet* XlsxBook::add_worksheet(const std::string& name) {
    if (book_ == nullptr) return nullptr;
    // Each sheet's temporary file is made here.
    const StandardErrorAside aside;
    lxw_worksheet* sheet = workbook_add_worksheet(book_, name.c_str());
    // The call gives null and no code, so one is supplied here for save() to fail on.
    if (sheet == nullptr) note(LXW_ERROR_CREATING_TMPFILE);
    return sheet;
}

XlsxSheet& XlsxBook::add_sheet(const std::string& name) {
    // Sheets are held by pointer, so the references handed out stay valid as the list grows.
    sheets_.push_back(std::make_unique<XlsxSheet>(*this, add_worksheet(name), name));
    return *sheets_.back();
}

void XlsxBook::add_chart(XlsxSheet& on, std::uint32_t row, std::uint16_t column,
                         const ChartSpec& spec) {
    if (book_ == nullptr || spec.series.empty()) return;
    // name() remains that of the first sheet after a table has gone on, so the chart and its
    // ranges refer to that sheet.
    lxw_worksheet* sheet = workbook_get_worksheet_by_name(book_, on.name().c_str());
    lxw_chart* chart = workbook_add_chart(book_, chart_type(spec.kind));
    if (sheet == nullptr || chart == nullptr) return note(LXW_ERROR_MEMORY_MALLOC_FAILED);
    for (const ChartSeries& s : spec.series) {
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        if (series == nullptr) return note(LXW_ERROR_MEMORY_MALLOC_FAILED);
        // s.sheet must be set by the caller; its default is null.
        const char* data = s.sheet->name().c_str();
        // Rows and columns count from 0: first_row 1, last_row 8 and column 0 mean the cells A2 to
        // A9.
        chart_series_set_categories(series, data, s.first_row, s.categories, s.last_row,
                                    s.categories);
        chart_series_set_values(series, data, s.first_row, s.values, s.last_row, s.values);
        chart_series_set_name(series, latin1_to_utf8(s.name).c_str());
    }
    chart_title_set_name(chart, latin1_to_utf8(spec.title).c_str());
    chart_axis_set_name(chart->x_axis, latin1_to_utf8(spec.x_title).c_str());
    chart_axis_set_name(chart->y_axis, latin1_to_utf8(spec.y_title).c_str());
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    lxw_chart_options size{};
    size.x_scale = 2;
    size.y_scale = 1.4;
    note(worksheet_insert_chart_opt(sheet, row, column, chart, &size));
}

// Call it once, after the last cell: closing frees the workbook, and the sheets' pointers into it
// are dead from then on.
Result<Done, QString> XlsxBook::save(const QString& path) {
    for (const auto& sheet : sheets_) sheet->fit_columns();
    int system_error = 0;
    {
        // The library says in its words on standard error what the message below says in ours.
        const StandardErrorAside aside;
        // Cleared first so that an older error is not taken for this one, and read straight after
        // the close, before other calls can change it.
        errno = 0;
        if (book_ != nullptr) note(workbook_close(book_));
        system_error = errno;
    }
    // The close has freed the workbook even if it failed; null keeps the destructor from freeing
    // it again.
    book_ = nullptr;
    // A cell beyond a sheet's rows or columns, or a text too long, is the workbook's own limit,
    // not the folder's.
    if (error_ == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE ||
        error_ == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED ||
        error_ == LXW_ERROR_255_STRING_LENGTH_EXCEEDED)
        return fail(cannot_write_message(
            path, QStringLiteral("the workbook cannot hold it: a sheet holds at most 1,048,576 "
                                 "rows of 16,384 columns (") +
                      QString::fromLatin1(lxw_strerror(static_cast<lxw_error>(error_))) +
                      QLatin1Char(')')));
    if (error_ != LXW_NO_ERROR) {
        // The library's own words say only which step failed; the system's say why.
        QString why = folder_reason_;
        // The reason found in the constructor comes first, then the system's error from closing,
        // then the library's words.
        if (why.isEmpty())
            why = system_error != 0
                      ? QString::fromLocal8Bit(std::strerror(system_error))
                      : QString::fromLatin1(lxw_strerror(static_cast<lxw_error>(error_)));
        return fail(cannot_write_message(
            path, QStringLiteral("the workbook cannot be put together in the temporary folder ") +
                      QDir::toNativeSeparators(QDir::tempPath()) + QStringLiteral(" (") + why +
                      QLatin1Char(')')));
    }
    QFile made(QFile::decodeName(file_.c_str()));
    if (!made.open(QIODevice::ReadOnly))
        return fail(cannot_write_message(path, made.errorString()));
    SavedFile saved(path);
    if (!saved.open()) return fail(cannot_write_message(path, saved.reason()));
    // Copied a mebibyte at a time, so a large workbook does not have to fit in memory.
    std::vector<char> chunk(std::size_t{1} << 20);
    for (;;) {
        const qint64 got = made.read(chunk.data(), static_cast<qint64>(chunk.size()));
        // Returns before commit(), so an older file at the path stays as it was.
        if (got < 0) return fail(cannot_write_message(path, made.errorString()));
        if (got == 0) break;
        // Only leaves the loop: commit() then fails too, and reason() still tells of this first
        // failure.
        if (!saved.write(chunk.data(), static_cast<std::size_t>(got))) break;
    }
    if (!saved.commit()) return fail(cannot_write_message(path, saved.reason()));
    return Done{};
}

}  // namespace quarvo
