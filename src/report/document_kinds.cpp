#include "report/document_kinds.h"

#include <QChar>
#include <QDir>

#include <array>

#include "database/read_snapshot.h"
#include "report/compare_json.h"
#include "report/compare_xlsx.h"
#include "report/comparison_csv.h"
#include "report/comparison_pdf.h"
#include "report/history_csv.h"
#include "report/history_json.h"
#include "report/history_pdf.h"
#include "report/history_xlsx.h"
#include "report/report_csv.h"
#include "report/report_json.h"
#include "report/report_pdf.h"
#include "report/report_xlsx.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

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
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (static_cast<std::size_t>(formats[i].format) != i) return false;
    return true;
}());

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A batch number is a date stamp and a letter, a site a few words: anything else would not make
// a file name.
QString file_name_part(const std::string& latin1) {
    QString name = from_latin1(latin1);
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
    return name;
}

// A writer of one file, with nothing to tell but that it is written.
template <class Subject, Result<Done, QString> (*writer)(const Subject&, const QString&)>
Result<WrittenDocument, QString> one_file(const Subject& subject, const QString& path,
                                          Connection*) {
    if (auto written = writer(subject, path); !written) return fail(written.error());
    return WrittenDocument{path, {}, 0};
}

// The file's path, shown, and a full stop: the end of most messages.
QString as(const WrittenDocument& written) {
    return shown(written.path) + QLatin1Char('.');
}

QString report_batch(const SurveyReport& report) {
    return from_latin1(report.batch);
}

Result<WrittenDocument, QString> write_report_csv(const SurveyReport& report, const QString& path,
                                                  Connection* records) {
    auto rows = write_records_csv(*records, report.batch, path);
    if (!rows) return fail(rows.error());
    // The figures go beside the records; one file for both would lose the records.
    const QString figures = figures_csv_path(path);
    if (auto written = write_figures_csv(report, figures); !written) return fail(written.error());
    return WrittenDocument{path, figures, *rows};
}

Result<WrittenDocument, QString> write_report_book(const SurveyReport& report, const QString& path,
                                                   Connection* records) {
    if (auto written = write_report_workbook(*records, report, path); !written)
        return fail(written.error());
    return WrittenDocument{path, {}, 0};
}

constexpr DocumentKind<SurveyReport> report_kinds[] = {
    {.format = DocumentFormat::Json,
     .text = report_json,
     .cannot_print =
         [](const SurveyReport& r, const std::string& reason) {
             return "The report of batch " + r.batch +
                    " cannot be written to standard output: " + reason + ".";
         }},
    {.format = DocumentFormat::Pdf,
     .option_help = "Write the report as a PDF to FILE.",
     .dialog_caption = "Save the report as PDF",
     .write = one_file<SurveyReport, write_report_pdf>,
     .told_by_command =
         [](const SurveyReport& r, const WrittenDocument& written) {
             return QStringLiteral("The report of batch ") + report_batch(r) +
                    QStringLiteral(" is saved as ") + as(written);
         },
     .told_in_window =
         [](const SurveyReport&, const WrittenDocument& written) {
             return QStringLiteral("The report is saved as ") + as(written);
         }},
    {.format = DocumentFormat::Csv,
     .option_help = "Write the batch's vehicle records as CSV to FILE, and the report's figures "
                    "beside it, \"-figures\" before the extension (survey.csv and "
                    "survey-figures.csv).",
     .dialog_caption = "Save the vehicle records as CSV",
     .beside = figures_csv_path,
     .beside_name = "figures",
     .beside_opens_as = "Open Figures",
     .opens_as = "Open Records",
     .refusal = records_path_refusal,
     .reads_records = true,
     .working = "Writing the vehicle records...",
     .write = write_report_csv,
     .told_by_command =
         [](const SurveyReport& r, const WrittenDocument& written) {
             return QStringLiteral(
                        "%1 vehicle records of batch %2 are saved as %3, the figures "
                        "as %4.")
                 .arg(written.records)
                 .arg(report_batch(r), shown(written.path), shown(written.beside));
         },
     .told_in_window =
         [](const SurveyReport&, const WrittenDocument& written) {
             return QStringLiteral("%1 vehicle records are saved as %2 and the figures as %3.")
                 .arg(written.records)
                 .arg(shown(written.path), shown(written.beside));
         }},
    {.format = DocumentFormat::Workbook,
     .option_help = "Write the report as a workbook to FILE: a sheet for each section and the "
                    "vehicle records on the last, numbers as numbers, dates and times as dates, "
                    "and the spreadsheet's own charts.",
     .dialog_caption = "Save the report as a workbook",
     .reads_records = true,
     .working = "Writing the workbook...",
     .write = write_report_book,
     .told_by_command =
         [](const SurveyReport& r, const WrittenDocument& written) {
             return QStringLiteral("The workbook of batch ") + report_batch(r) +
                    QStringLiteral(" is saved as ") + as(written);
         },
     .told_in_window =
         [](const SurveyReport&, const WrittenDocument& written) {
             return QStringLiteral("The workbook is saved as ") + as(written);
         }},
};

// "The comparison of batch 060901-A and batch 070901-A".
QString comparison_named(const SurveyComparison& c) {
    return QStringLiteral("The comparison of batch ") + from_latin1(c.before.batch) +
           QStringLiteral(" and batch ") + from_latin1(c.after.batch);
}

constexpr DocumentKind<SurveyComparison> comparison_kinds[] = {
    {.format = DocumentFormat::Json,
     .text = comparison_json,
     .cannot_print =
         [](const SurveyComparison& c, const std::string& reason) {
             return "The comparison of batch " + c.before.batch + " and batch " + c.after.batch +
                    " cannot be written to standard output: " + reason + ".";
         }},
    {.format = DocumentFormat::Pdf,
     .option_help = "Write the comparison as a PDF to FILE.",
     .dialog_caption = "Save the comparison as PDF",
     .write = one_file<SurveyComparison, write_comparison_pdf>,
     .told_by_command =
         [](const SurveyComparison& c, const WrittenDocument& written) {
             return comparison_named(c) + QStringLiteral(" is saved as ") + as(written);
         },
     .told_in_window =
         [](const SurveyComparison&, const WrittenDocument& written) {
             return QStringLiteral("The comparison is saved as ") + as(written);
         }},
    {.format = DocumentFormat::Csv,
     .option_help = "Write the comparison's figures as CSV to FILE.",
     .dialog_caption = "Save the comparison's figures as CSV",
     .write = one_file<SurveyComparison, write_comparison_csv>,
     .told_by_command =
         [](const SurveyComparison& c, const WrittenDocument& written) {
             return comparison_named(c) + QStringLiteral(": its figures are saved as ") +
                    as(written);
         },
     .told_in_window =
         [](const SurveyComparison&, const WrittenDocument& written) {
             return QStringLiteral("The comparison's figures are saved as ") + as(written);
         }},
    {.format = DocumentFormat::Workbook,
     .option_help = "Write the comparison as a workbook to FILE: both surveys, the figures side "
                    "by side with the differences and their intervals, and both histograms, with "
                    "the spreadsheet's own chart of them.",
     .dialog_caption = "Save the comparison as a workbook",
     .write = one_file<SurveyComparison, write_comparison_workbook>,
     .told_by_command =
         [](const SurveyComparison& c, const WrittenDocument& written) {
             return comparison_named(c) + QStringLiteral(" is saved as a workbook, ") + as(written);
         },
     .told_in_window =
         [](const SurveyComparison&, const WrittenDocument& written) {
             return QStringLiteral("The comparison is saved as a workbook, ") + as(written);
         }},
};

// "The history of the site Elm Street", "The history of the 3 chosen surveys".
QString history_named(const SiteHistory& h) {
    return h.of_chosen_surveys()
               ? QStringLiteral("The history of the %1 chosen surveys").arg(h.chosen.size())
               : QStringLiteral("The history of the site ") + from_latin1(h.site);
}

constexpr DocumentKind<SiteHistory> history_kinds[] = {
    {.format = DocumentFormat::Json,
     .text = history_json,
     .cannot_print =
         [](const SiteHistory&, const std::string& reason) {
             return "The history cannot be written to standard output: " + reason + ".";
         }},
    {.format = DocumentFormat::Pdf,
     .option_help = "Write the history as a PDF to FILE.",
     .dialog_caption = "Save the history as PDF",
     .write = one_file<SiteHistory, write_history_pdf>,
     .told_by_command =
         [](const SiteHistory& h, const WrittenDocument& written) {
             return history_named(h) + QStringLiteral(" is saved as ") + as(written);
         },
     .told_in_window =
         [](const SiteHistory&, const WrittenDocument& written) {
             return QStringLiteral("The history is saved as ") + as(written);
         }},
    {.format = DocumentFormat::Csv,
     .option_help =
         "Write the history's figures as CSV to FILE, a record for each survey and direction.",
     .dialog_caption = "Save the history's figures as CSV",
     .write = one_file<SiteHistory, write_history_csv>,
     .told_by_command =
         [](const SiteHistory& h, const WrittenDocument& written) {
             return history_named(h) + QStringLiteral(": its figures are saved as ") + as(written);
         },
     .told_in_window =
         [](const SiteHistory&, const WrittenDocument& written) {
             return QStringLiteral("The history's figures are saved as ") + as(written);
         }},
    {.format = DocumentFormat::Workbook,
     .option_help = "Write the history as a workbook to FILE, with the spreadsheet's own charts.",
     .dialog_caption = "Save the history as a workbook",
     .write = one_file<SiteHistory, write_history_workbook>,
     .told_by_command =
         [](const SiteHistory& h, const WrittenDocument& written) {
             return history_named(h) + QStringLiteral(" is saved as a workbook, ") + as(written);
         },
     .told_in_window =
         [](const SiteHistory&, const WrittenDocument& written) {
             return QStringLiteral("The history is saved as a workbook, ") + as(written);
         }},
};

constexpr DocumentKinds<SurveyReport> report_table{
    [](const SurveyReport& r) { return QStringLiteral("report-") + file_name_part(r.batch); },
    report_kinds};

constexpr DocumentKinds<SurveyComparison> comparison_table{
    [](const SurveyComparison& c) {
        return QStringLiteral("compare-") + file_name_part(c.before.batch + "-" + c.after.batch);
    },
    comparison_kinds};

constexpr DocumentKinds<SiteHistory> history_table{
    [](const SiteHistory& h) {
        return QStringLiteral("history-") +
               file_name_part(h.of_chosen_surveys() ? std::string("chosen") : h.site);
    },
    history_kinds};

}  // namespace

const FormatFacts& format_facts(DocumentFormat format) {
    return formats[static_cast<std::size_t>(format)];
}

const DocumentKinds<SurveyReport>& report_documents() {
    return report_table;
}

const DocumentKinds<SurveyComparison>& comparison_documents() {
    return comparison_table;
}

const DocumentKinds<SiteHistory>& history_documents() {
    return history_table;
}

QString raw_dump_file_name(const std::string& batch) {
    return QStringLiteral("dump-") + file_name_part(batch) +
           QLatin1String(format_facts(DocumentFormat::RawDump).extension);
}

Result<WrittenDocument, QString> write_in_own_snapshot(
    const DatabaseLocation& location,
    const std::function<Result<WrittenDocument, QString>(Connection*)>& write) {
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return fail(from_latin1(snapshot.error().message()));
    return write(&snapshot->connection());
}

}  // namespace quarvo
