#pragma once

// What a report says of a survey's history beside its figures: how its download went (from its
// raw dump: complete, or ended early and why; or that it was stored without a dump) and every
// correction made to its header since the import. The same words serve the window, the PDF's
// first page, the figures CSV and the JSON. Texts are Latin-1.

#include <string>
#include <vector>

#include "report/report.h"

namespace quarvo {

class CsvFile;
class PdfPages;

namespace json {
class Object;
}

// "The download of this survey ended early (line lost): ..." for an early end; how it came for a
// complete one; that it has no raw dump for a survey stored without one.
std::string download_line(const SurveyReport& report);

// "Posted speed limit corrected from 025 to 035 on 2026-12-25.", one for each correction in order.
std::vector<std::string> correction_lines(const SurveyReport& report);

// The JSON members "download" ({ended_early, reason, characters, received_at, source}, null
// without a raw dump) and "corrections" ([{at, field, old, new}]).
void add_history_json(json::Object& object, const SurveyReport& report);

// The records of the sections "Download" and "Corrections" of the figures CSV.
void add_history_records(CsvFile& file, const SurveyReport& report);

// On the PDF's first page, below the survey's table: the download and the corrections; an early
// end in bold.
void draw_history(PdfPages& pages, const SurveyReport& report);

}  // namespace quarvo
