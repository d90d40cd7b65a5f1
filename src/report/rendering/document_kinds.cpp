/*
 * Holds the fixed facts of each document format and finds them by enum value, words file names and
 * paths for the operator, and runs a writer within a database snapshot opened for that one call.
 * The dump's suggested name takes its extension from the same table.
 */
#include "report/rendering/document_kinds.h"

#include <QChar>
#include <QDir>

#include <array>

#include "database/read_snapshot.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// A new format needs its row at the place of its enum value, because that value is the index.
constexpr std::array<FormatFacts, 5> formats{{
    {DocumentFormat::Json, nullptr, ".json", "application/json", "JSON files (*.json)",
     "Open JSON"},
    {DocumentFormat::Pdf, "pdf", ".pdf", "application/pdf", "PDF files (*.pdf)", "Open PDF"},
    {DocumentFormat::Csv, "csv", ".csv", "text/csv", "CSV files (*.csv)", "Open CSV"},
    {DocumentFormat::Workbook, "xlsx", ".xlsx",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "Workbooks (*.xlsx)",
     "Open Workbook"},
    // The sign's own bytes, one character each.
    {DocumentFormat::RawDump, nullptr, ".log", "text/plain; charset=ISO-8859-1",
     "Survey dumps (*.log);;All files (*)", "Open Dump"},
}};
// format_facts() finds a format's facts by its place.
static_assert([] {
    // Runs at compile time: two rows swapped stop the build instead of giving one format another's
    // extension.
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (static_cast<std::size_t>(formats[i].format) != i) return false;
    return true;
}());

}  // namespace

// A batch number is a date stamp and a letter, a site a few words: anything else would not make
// a file name.
QString file_name_part(const std::string& latin1) {
    QString name = from_latin1(latin1);
    // Replaced one for one, so the length stays: "060901/A" becomes "060901_A". Accented letters
    // count as letters and stay.
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
    return name;
}

QString shown_path(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString saved_as(const WrittenDocument& written) {
    return shown_path(written.path) + QLatin1Char('.');
}

const FormatFacts& format_facts(DocumentFormat format) {
    return formats[static_cast<std::size_t>(format)];
}

QString raw_dump_file_name(const std::string& batch) {
    return QStringLiteral("dump-") + file_name_part(batch) +
           QLatin1String(format_facts(DocumentFormat::RawDump).extension);
}

Result<WrittenDocument, QString> write_in_own_snapshot(
    const DatabaseLocation& location,
    const std::function<Result<WrittenDocument, QString>(Connection*)>& write) {
    auto snapshot = ReadSnapshot::open(location);
    // Without a snapshot the writer is not called.
    if (!snapshot) return fail(from_latin1(snapshot.error().message()));
    // The snapshot closes on return, so `write` must not keep the pointer.
    return write(&snapshot->connection());
}

}  // namespace quarvo
