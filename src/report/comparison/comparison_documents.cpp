/*
 * Lists the formats in which a comparison can be given out, each with its writer and the wording
 * for the command line and the window. Code that saves or prints documents gets the table through
 * comparison_documents and needs no knowledge of a single format. A new format is added as another
 * entry in the array, beside its writer.
 */
#include "report/comparison/comparison_documents.h"

#include "report/comparison/comparison_csv.h"
#include "report/comparison/comparison_json.h"
#include "report/comparison/comparison_pdf.h"
#include "report/comparison/comparison_xlsx.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// "The comparison of batch 060901-A and batch 070901-A".
QString comparison_named(const SurveyComparison& c) {
    return QStringLiteral("The comparison of batch ") + from_latin1(c.before.batch) +
           QStringLiteral(" and batch ") + from_latin1(c.after.batch);
}

// JSON has a text function and a message for failed printing, while the other three have a file
// writer and dialog wording. The writers are template arguments and the lambdas capture nothing,
// which lets the whole table be a compile-time constant.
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
     .write = one_file_writer<SurveyComparison, write_comparison_pdf>,
     .told_by_command =
         [](const SurveyComparison& c, const WrittenDocument& written) {
             // The command names both batches, whereas the window's wording below says just "The
             // comparison".
             return comparison_named(c) + QStringLiteral(" is saved as ") + saved_as(written);
         },
     .told_in_window =
         [](const SurveyComparison&, const WrittenDocument& written) {
             return QStringLiteral("The comparison is saved as ") + saved_as(written);
         }},
    {.format = DocumentFormat::Csv,
     .option_help = "Write the comparison's figures as CSV to FILE.",
     .dialog_caption = "Save the comparison's figures as CSV",
     .write = one_file_writer<SurveyComparison, write_comparison_csv>,
     .told_by_command =
         [](const SurveyComparison& c, const WrittenDocument& written) {
             return comparison_named(c) + QStringLiteral(": its figures are saved as ") +
                    saved_as(written);
         },
     .told_in_window =
         [](const SurveyComparison&, const WrittenDocument& written) {
             return QStringLiteral("The comparison's figures are saved as ") + saved_as(written);
         }},
    {.format = DocumentFormat::Workbook,
     .option_help = "Write the comparison as a workbook to FILE: both surveys, the figures side "
                    "by side with the differences and their intervals, and both histograms, with "
                    "the spreadsheet's own chart of them.",
     .dialog_caption = "Save the comparison as a workbook",
     .write = one_file_writer<SurveyComparison, write_comparison_workbook>,
     .told_by_command =
         [](const SurveyComparison& c, const WrittenDocument& written) {
             return comparison_named(c) + QStringLiteral(" is saved as a workbook, ") +
                    saved_as(written);
         },
     .told_in_window =
         [](const SurveyComparison&, const WrittenDocument& written) {
             return QStringLiteral("The comparison is saved as a workbook, ") + saved_as(written);
         }},
};

// Gives the stem of a file name and the list of kinds. Batches 060901-A and 070901-A are joined as
// 060901-A-070901-A, passed through file_name_part, and put after "compare-", with before always
// first.
constexpr DocumentKinds<SurveyComparison> comparison_table{
    [](const SurveyComparison& c) {
        return QStringLiteral("compare-") + file_name_part(c.before.batch + "-" + c.after.batch);
    },
    comparison_kinds};

}  // namespace

// The table has static storage, so callers may keep the reference for as long as the program runs.
const DocumentKinds<SurveyComparison>& comparison_documents() {
    return comparison_table;
}

}  // namespace quarvo
