/*
 * Holds the table that says how a survey report is saved in each format: the texts shown to the
 * operator, the function that writes the file, and what is told afterwards on the command line or
 * in the window. Code that saves reports gets the table through report_documents and works from
 * its entries, so a format's behaviour is changed here. A writer takes the report, a path and a
 * database connection, and returns a WrittenDocument, from which the messages are then built. JSON
 * is the exception: its entry gives a function for the text and no writer.
 */
#include "report/survey_documents/report_documents.h"

#include "report/survey_documents/report_csv.h"
#include "report/survey_documents/report_json.h"
#include "report/survey_documents/report_pdf.h"
#include "report/survey_documents/report_xlsx.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// The batch is kept as Latin-1 bytes; it has to be converted before it is joined to QString text.
QString report_batch(const SurveyReport& report) {
    return from_latin1(report.batch);
}

// The connection is dereferenced without a check, so it must not be null; the CSV entry sets
// reads_records for this reason.
Result<WrittenDocument, QString> write_report_csv(const SurveyReport& report, const QString& path,
                                                  Connection* records) {
    auto rows = write_records_csv(*records, report.batch, path);
    if (!rows) return fail(rows.error());
    // The figures go beside the records; one file for both would lose the records.
    const QString figures = figures_csv_path(path);
    // The records are already committed at this point. If the figures fail, the caller gets an
    // error while the new records file stays in place.
    if (auto written = write_figures_csv(report, figures); !written) return fail(written.error());
    return WrittenDocument{path, figures, *rows};
}

Result<WrittenDocument, QString> write_report_book(const SurveyReport& report, const QString& path,
                                                   Connection* records) {
    if (auto written = write_report_workbook(*records, report, path); !written)
        return fail(written.error());
    // No second file and a count of 0: the workbook's messages use only the path, so the number of
    // records is not reported for it.
    return WrittenDocument{path, {}, 0};
}

// Designated initializers have to follow the order in which DocumentKind declares its fields, and
// a field left out takes its default. An entry whose writer uses the connection, CSV and the
// workbook, sets reads_records; the PDF entry does not.
constexpr DocumentKind<SurveyReport> report_kinds[] = {
    {.format = DocumentFormat::Json,
     .text = report_json,
     .cannot_print =
         [](const SurveyReport& r, const std::string& reason) {
             // This text is a std::string and keeps the batch's bytes as stored, unlike the
             // QString messages below.
             return "The report of batch " + r.batch +
                    " cannot be written to standard output: " + reason + ".";
         }},
    {.format = DocumentFormat::Pdf,
     .option_help = "Write the report as a PDF to FILE.",
     .dialog_caption = "Save the report as PDF",
     .write = one_file_writer<SurveyReport, write_report_pdf>,
     .told_by_command =
         [](const SurveyReport& r, const WrittenDocument& written) {
             return QStringLiteral("The report of batch ") + report_batch(r) +
                    QStringLiteral(" is saved as ") + saved_as(written);
         },
     .told_in_window =
         [](const SurveyReport&, const WrittenDocument& written) {
             return QStringLiteral("The report is saved as ") + saved_as(written);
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
             // The count is filled in first, and being digits it can bring in no new place marker.
             // The remaining three texts go in together in one call, so a "%4" inside a file name
             // is left as it is.
             return QStringLiteral(
                        "%1 vehicle records of batch %2 are saved as %3, the figures "
                        "as %4.")
                 .arg(written.records)
                 .arg(report_batch(r), shown_path(written.path), shown_path(written.beside));
         },
     .told_in_window =
         [](const SurveyReport&, const WrittenDocument& written) {
             return QStringLiteral("%1 vehicle records are saved as %2 and the figures as %3.")
                 .arg(written.records)
                 .arg(shown_path(written.path), shown_path(written.beside));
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
                    QStringLiteral(" is saved as ") + saved_as(written);
         },
     .told_in_window =
         [](const SurveyReport&, const WrittenDocument& written) {
             return QStringLiteral("The workbook is saved as ") + saved_as(written);
         }},
};

// The suggested name carries no extension. The batch goes through file_name_part because it is
// free text from the survey, not something made to be a file name.
constexpr DocumentKinds<SurveyReport> report_table{
    [](const SurveyReport& r) { return QStringLiteral("report-") + file_name_part(r.batch); },
    report_kinds};

}  // namespace

// The table is a constant with static storage, so the reference stays valid for the whole run.
const DocumentKinds<SurveyReport>& report_documents() {
    return report_table;
}

}  // namespace quarvo
