/*
 * Answers the web view's database requests: each function reads its input, loads a list, report,
 * comparison, history or raw dump, and renders it as a page or a download. Nothing is shared
 * between calls; the location and account come in with the PageContext. Where a study period is
 * given, it is read before the survey, comparison or history is loaded, so a bad one answers 400
 * even when the batch is not stored. Failures are turned into responses at the step where they
 * occur, as HTML for pages and plain text for downloads.
 */
#include "web/page_work.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include "database/read_snapshot.h"
#include "report/comparison/compare_surveys.h"
#include "report/comparison/comparison_documents.h"
#include "report/history/history_documents.h"
#include "report/history/site_history.h"
#include "report/survey/report_figures.h"
#include "report/survey/report_store.h"
#include "report/survey_documents/dump_file.h"
#include "report/survey_documents/report_csv.h"
#include "report/survey_documents/report_documents.h"
#include "text/latin1_text.h"
#include "web/compare_page.h"
#include "web/history_page.h"
#include "web/list_page.h"
#include "web/report_page.h"

namespace quarvo::web {
namespace {

PageFrame frame_of(const PageContext& context, std::string title) {
    return PageFrame{std::move(title), context.account};
}

// Whatever is not NotStored counts as a database that cannot answer, so a new ReportProblem value
// would get 503 until it is given a case here.
int status_of(ReportProblem problem) {
    return problem == ReportProblem::NotStored ? 404 : 503;
}

WebResponse failure_page(const PageContext& context, int status, const std::string& message) {
    return html_response(message_page(frame_of(context, "Not shown"), message), status);
}

WebResponse failure_text(int status, const QString& message) {
    return text_response(status, message);
}

// The period of the texts, or the page that says why not.
std::optional<WebResponse> period_refusal(const PageContext& context, const PeriodTexts& texts,
                                          StudyPeriod& period) {
    // `period` is written only when nothing is returned; after a refusal it still holds what the
    // caller put there.
    auto read = read_study_period(texts);
    if (!read) return failure_page(context, 400, read.error());
    period = std::move(read).value();
    return std::nullopt;
}

// Renders one document of a report, a comparison or a history through the kinds of its subject.
// `records` is the connection for reading vehicle records; comparisons and histories pass null. A
// rendering failure answers 503 in plain text, so no partial file is sent.
template <class Subject>
WebResponse document_response(const DocumentKinds<Subject>& kinds, DocumentFormat format,
                              const Subject& subject, Connection* records, DocumentPart part) {
    auto bytes = document_bytes(kinds, format, subject, records, part);
    if (!bytes) return failure_text(503, bytes.error());
    QString name = kinds.file_name(subject, format);
    // The part beside the asked document is the figures CSV. Its name is derived from the main
    // document's, and fileName() keeps the last component alone, since a download's name needs no
    // folder.
    if (part == DocumentPart::Beside) name = QFileInfo(figures_csv_path(name)).fileName();
    return download(std::move(bytes).value(), format_facts(format).content_type, name);
}

// An empty list stands for a failure as well as for no surveys. The list only helps the operator
// choose on the comparison page, so its failure must not hide the page's own message.
std::vector<ListedSurvey> surveys_or_none(const DatabaseLocation& location) {
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return {};
    auto surveys = listed_surveys(snapshot->connection());
    return surveys ? std::move(surveys).value() : std::vector<ListedSurvey>{};
}

}  // namespace

WebResponse list_work(const PageContext& context, const ListQuery& query) {
    // The snapshot owns the connection used below, so it has to stay in scope until the last read.
    auto snapshot = ReadSnapshot::open(context.location);
    if (!snapshot) return failure_page(context, 503, snapshot.error().message());
    auto surveys = listed_surveys(snapshot->connection());
    if (!surveys) return failure_page(context, 503, surveys.error().message());
    const ListPage list = list_page_of(std::move(surveys).value(), query);
    return html_response(list_page(frame_of(context, "Stored surveys"), list, query));
}

WebResponse report_work(const PageContext& context, const std::string& batch,
                        const PeriodTexts& texts) {
    StudyPeriod period;
    // `refused` holds the finished 400 page; past this line `period` is filled.
    if (auto refused = period_refusal(context, texts, period)) return *refused;
    auto snapshot = ReadSnapshot::open(context.location);
    if (!snapshot) return failure_page(context, 503, snapshot.error().message());
    auto report = load_survey_report(snapshot->connection(), batch, period);
    if (!report)
        return failure_page(context, status_of(report.error().problem), report.error().message);
    return html_response(report_page(frame_of(context, report_title(*report)), *report, texts));
}

WebResponse report_document_work(const PageContext& context, const std::string& batch,
                                 const PeriodTexts& texts, DocumentFormat format,
                                 DocumentPart part) {
    // The same steps as report_work, but each refusal is plain text, so the reader's Latin-1
    // messages are converted to QString first.
    auto period = read_study_period(texts);
    if (!period) return failure_text(400, from_latin1(period.error()));
    auto snapshot = ReadSnapshot::open(context.location);
    if (!snapshot) return failure_text(503, from_latin1(snapshot.error().message()));
    auto report = load_survey_report(snapshot->connection(), batch, *period);
    if (!report)
        return failure_text(status_of(report.error().problem), from_latin1(report.error().message));
    // The vehicle records are read in the report's snapshot, as the report command reads them.
    return document_response(report_documents(), format, *report, &snapshot->connection(), part);
}

WebResponse dump_work(const PageContext& context, const std::string& batch) {
    // The folder and the dump in it are deleted when this goes out of scope, whichever return is
    // taken. Each request gets a folder of its own, so two dumps of one batch at the same time do
    // not write to the same file.
    QTemporaryDir folder;
    if (!folder.isValid()) return failure_text(503, folder.errorString());
    const QString path = folder.filePath(raw_dump_file_name(batch));
    auto saved = save_raw_dump(context.location, batch, path);
    // Two kinds of failure are kept apart: an error here means the dump could not be made (503),
    // while a status other than Saved below means the work ran but gave no file for this batch
    // (404).
    if (!saved) return failure_text(503, saved.error());
    if (saved->status != DumpFileStatus::Saved) return failure_text(404, saved->message);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return failure_text(503, file.errorString());
    // readAll takes the whole dump into memory, because the file is gone once this function
    // returns. `file` is declared after `folder` and so is closed before the folder is removed.
    return download(file.readAll(), format_facts(DocumentFormat::RawDump).content_type,
                    raw_dump_file_name(batch));
}

WebResponse compare_work(const PageContext& context, const std::string& before,
                         const std::string& after, const PeriodTexts& texts) {
    const CompareChoice choice{before, after, texts};
    // Read before the checks, since every answer below, refusals included, is handed the list. It
    // comes from a snapshot of its own, not the one the comparison is loaded from.
    const std::vector<ListedSurvey> surveys = surveys_or_none(context.location);
    // All answers go through here, so the form keeps the operator's choice beside the message. `c`
    // is null when there is no comparison to show.
    auto shown = [&](const SurveyComparison* c, const std::string& message, int status) {
        return html_response(
            compare_page(frame_of(context, "Before and after"), choice, c, message, surveys),
            status);
    };
    // The report page links here with `before` alone, so a half-made choice is an ordinary start
    // and answers 200.
    if (before.empty() || after.empty())
        return shown(nullptr, "Choose the survey before and the survey after.", 200);
    auto period = read_study_period(texts);
    if (!period) return shown(nullptr, period.error(), 400);
    auto comparison = load_comparison(context.location, before, after, *period);
    if (!comparison)
        return shown(nullptr, comparison.error().message, status_of(comparison.error().problem));
    return shown(&*comparison, {}, 200);
}

// There is no form to fall back on here: an empty batch is not caught first, as in compare_work,
// but goes on to load_comparison.
WebResponse compare_document_work(const PageContext& context, const std::string& before,
                                  const std::string& after, const PeriodTexts& texts,
                                  DocumentFormat format) {
    auto period = read_study_period(texts);
    if (!period) return failure_text(400, from_latin1(period.error()));
    auto comparison = load_comparison(context.location, before, after, *period);
    if (!comparison)
        return failure_text(status_of(comparison.error().problem),
                            from_latin1(comparison.error().message));
    // Null because no vehicle records are read for a comparison; there is no part beside it to ask
    // for either.
    return document_response(comparison_documents(), format, *comparison, nullptr,
                             DocumentPart::Asked);
}

WebResponse history_work(const PageContext& context, const std::string& location,
                         const PeriodTexts& texts) {
    auto shown = [&](const SiteHistory* h, const std::string& message, int status) {
        return html_response(
            history_page(frame_of(context, "Site history"), location, texts, h, message), status);
    };
    // An empty location is the plain "Site history" link of the bar, so it answers 200 with the
    // form.
    if (location.empty()) return shown(nullptr, "Give the location of the site.", 200);
    auto period = read_study_period(texts);
    if (!period) return shown(nullptr, period.error(), 400);
    // ReadOnly keeps this work from writing; history_document_work passes the same.
    auto history = load_site_history(context.location, location, *period, HistoryKeeping::ReadOnly);
    if (!history)
        return shown(nullptr, history.error().message, status_of(history.error().problem));
    return shown(&*history, {}, 200);
}

WebResponse history_document_work(const PageContext& context, const std::string& location,
                                  const PeriodTexts& texts, DocumentFormat format) {
    auto period = read_study_period(texts);
    if (!period) return failure_text(400, from_latin1(period.error()));
    auto history = load_site_history(context.location, location, *period, HistoryKeeping::ReadOnly);
    if (!history)
        return failure_text(status_of(history.error().problem),
                            from_latin1(history.error().message));
    return document_response(history_documents(), format, *history, nullptr, DocumentPart::Asked);
}

}  // namespace quarvo::web
