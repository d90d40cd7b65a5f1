/*
 * Ties each format a history can be saved in to the function that produces it and to the sentences
 * that tell of the result. JSON is produced as text, while the PDF, CSV and workbook go through
 * one_file_writer, which wraps their write functions. The entries are constants gathered in one
 * table, which history_documents hands out by reference.
 */
#include "report/history/history_documents.h"

#include "report/history/history_csv.h"
#include "report/history/history_json.h"
#include "report/history/history_pdf.h"
#include "report/history/history_xlsx.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// "The history of the site Elm Street", "The history of the 3 chosen surveys".
QString history_named(const SiteHistory& h) {
    // The count is that of the chosen list, not of history.surveys. The site is stored as Latin-1
    // and must be converted before it joins a QString.
    return h.of_chosen_surveys()
               ? QStringLiteral("The history of the %1 chosen surveys").arg(h.chosen.size())
               : QStringLiteral("The history of the site ") + from_latin1(h.site);
}

// The designated initializers must follow the order in which DocumentKind declares its members,
// and a member left out takes its default. The lambdas capture nothing, which lets the entries be
// compile-time constants; what they need comes in as arguments.
constexpr DocumentKind<SiteHistory> history_kinds[] = {
    {.format = DocumentFormat::Json,
     .text = history_json,
     .cannot_print =
         [](const SiteHistory&, const std::string& reason) {
             // The reason is set inside the sentence and the full stop is added here, so it should
             // come without one of its own.
             return "The history cannot be written to standard output: " + reason + ".";
         }},
    {.format = DocumentFormat::Pdf,
     .option_help = "Write the history as a PDF to FILE.",
     .dialog_caption = "Save the history as PDF",
     .write = one_file_writer<SiteHistory, write_history_pdf>,
     .told_by_command =
         [](const SiteHistory& h, const WrittenDocument& written) {
             // The command's sentence names which history was saved, as in "The history of the
             // site Elm Street is saved as", where the window's sentence just says "The history".
             return history_named(h) + QStringLiteral(" is saved as ") + saved_as(written);
         },
     .told_in_window =
         [](const SiteHistory&, const WrittenDocument& written) {
             return QStringLiteral("The history is saved as ") + saved_as(written);
         }},
    {.format = DocumentFormat::Csv,
     .option_help =
         "Write the history's figures as CSV to FILE, a record for each survey and direction.",
     .dialog_caption = "Save the history's figures as CSV",
     .write = one_file_writer<SiteHistory, write_history_csv>,
     .told_by_command =
         [](const SiteHistory& h, const WrittenDocument& written) {
             return history_named(h) + QStringLiteral(": its figures are saved as ") +
                    saved_as(written);
         },
     .told_in_window =
         [](const SiteHistory&, const WrittenDocument& written) {
             return QStringLiteral("The history's figures are saved as ") + saved_as(written);
         }},
    {.format = DocumentFormat::Workbook,
     .option_help = "Write the history as a workbook to FILE, with the spreadsheet's own charts.",
     .dialog_caption = "Save the history as a workbook",
     .write = one_file_writer<SiteHistory, write_history_workbook>,
     .told_by_command =
         [](const SiteHistory& h, const WrittenDocument& written) {
             return history_named(h) + QStringLiteral(" is saved as a workbook, ") +
                    saved_as(written);
         },
     .told_in_window =
         [](const SiteHistory&, const WrittenDocument& written) {
             return QStringLiteral("The history is saved as a workbook, ") + saved_as(written);
         }},
};

// Built from history_kinds, so it has to stay below that array.
constexpr DocumentKinds<SiteHistory> history_table{
    [](const SiteHistory& h) {
        // A history of chosen surveys has no single site to be named after, so its name is built
        // from "chosen". A site's text goes through file_name_part before it becomes part of a
        // file name.
        return QStringLiteral("history-") +
               file_name_part(h.of_chosen_surveys() ? std::string("chosen") : h.site);
    },
    history_kinds};

}  // namespace

const DocumentKinds<SiteHistory>& history_documents() {
    // The table has static storage, so the reference stays valid for the whole run and callers
    // need not copy it.
    return history_table;
}

}  // namespace quarvo
