#pragma once

// The work behind each page and download that reads the database: each call opens its own
// connection in its own snapshot (database/read_snapshot.h), reads, renders and closes, so that
// it may run on any thread, and never writes. A survey that is not stored answers 404, a
// refused study period 400, a database that does not answer 503, each with its reason in the
// operator's words.

#include <QString>

#include <optional>
#include <string>

#include "database/database_location.h"
#include "report/rendering/document_kinds.h"
#include "report/survey/study_period.h"
#include "web/documents.h"
#include "web/page_frame.h"
#include "web/survey_list.h"
#include "web/web_response.h"

namespace quarvo::web {

struct PageContext {
    DatabaseLocation location;
    std::optional<QString> account;
};

WebResponse list_work(const PageContext& context, const ListQuery& query);

// A batch's report page, or one of its documents (`format`, `part`), over the period's texts.
WebResponse report_work(const PageContext& context, const std::string& batch,
                        const PeriodTexts& period);
WebResponse report_document_work(const PageContext& context, const std::string& batch,
                                 const PeriodTexts& period, DocumentFormat format,
                                 DocumentPart part = DocumentPart::Asked);
WebResponse dump_work(const PageContext& context, const std::string& batch);

// The comparison of two batches, the form alone while one is missing.
WebResponse compare_work(const PageContext& context, const std::string& before,
                         const std::string& after, const PeriodTexts& period);
WebResponse compare_document_work(const PageContext& context, const std::string& before,
                                  const std::string& after, const PeriodTexts& period,
                                  DocumentFormat format);

// A site's history, the form alone without a location.
WebResponse history_work(const PageContext& context, const std::string& location,
                         const PeriodTexts& period);
WebResponse history_document_work(const PageContext& context, const std::string& location,
                                  const PeriodTexts& period, DocumentFormat format);

}  // namespace quarvo::web
