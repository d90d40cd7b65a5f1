#pragma once

// What a report says beside its figures of how the survey came to be as it is stored: how its
// download went (from its raw dump: complete, or ended early and why; or that it was stored
// without a dump) and every correction made to its header since the import. The same words serve
// the window, the PDF's first page, the figures CSV and the JSON. Texts are Latin-1.

#include <optional>
#include <string>
#include <vector>

#include "report/survey/report.h"

namespace quarvo {

class CsvFile;
class PdfPages;

namespace json {
class Object;
}

// "The download of this survey ended early (line lost): ..." for an early end; how it came for a
// complete one; that it has no raw dump for a survey stored without one.
std::string download_line(const SurveyReport& report);

// "The download of batch 060901-B ended early (line lost): this survey may be incomplete.": the
// note of a list of surveys (a history, a comparison) for each that did.
std::string early_end_note(const std::string& batch, const std::string& reason);

// A survey's member "download" in a list of surveys: {"ended_early", "reason"} as the report's,
// null for a survey stored without a raw dump. `early_end` as StoredSurvey's.
std::string download_end_json(const std::optional<std::string>& early_end);

// "Posted speed limit corrected from 025 to 035 on 2026-12-25.", one for each correction in order.
std::vector<std::string> correction_lines(const SurveyReport& report);

// The JSON member "download": {ended_early, reason, characters, received_at, source}, null
// without a raw dump.
std::string download_json(const SurveyReport& report);

// The JSON members "download" (download_json) and "corrections" ([{at, field, old, new}]), then
// "direction_names" where the survey names a direction (add_direction_names_json).
void add_download_and_corrections_json(json::Object& object, const SurveyReport& report);

// The member "direction_names": {"+": "Northbound", "-": "Southbound"}, each direction named;
// nothing where neither is.
void add_direction_names_json(json::Object& object, const DirectionNames& names);

// The records of the sections "Download" and "Corrections" of the figures CSV.
void add_download_and_corrections_records(CsvFile& file, const SurveyReport& report);

// On the PDF's first page, below the survey's table: the download and the corrections; an early
// end in bold.
void draw_download_and_corrections(PdfPages& pages, const SurveyReport& report);

}  // namespace quarvo
