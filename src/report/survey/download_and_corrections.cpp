/*
 * Turns one SurveyReport into sentences, JSON members, CSV records and PDF paragraphs about its
 * download and its header corrections. download_line and correction_lines word the sentences,
 * which the CSV and the PDF share, while the JSON is built from the facts themselves. A report
 * without a download has no raw dump, so the optional is tested before its facts are read, and
 * each output has its own form for that case: a sentence, a JSON null or a "none" record.
 */
#include "report/survey/download_and_corrections.h"

#include "report/rendering/csv_file.h"
#include "report/rendering/json_writer.h"
#include "report/rendering/pdf_pages.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

std::string capitalised(std::string text) {
    // Only a to z in first place is changed, whatever the locale: a digit or an accented Latin-1
    // letter stays as it is. The test for empty text comes first, as text[0] is then no letter to
    // compare.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// "2026-12-25T14:03:07Z" is read as "2026-12-25 14:03:07 UTC"; another text as it is.
std::string utc_words(const std::string& at) {
    // The size is compared first, which makes positions 10 and 19 valid to read. Only the shape
    // counts, not the digits: "2026-12-25T14:03:07.5Z" has 22 characters and is handed back
    // unchanged.
    if (at.size() == 20 && at[10] == 'T' && at[19] == 'Z')
        return at.substr(0, 10) + " " + at.substr(11, 8) + " UTC";
    return at;
}

std::string from_where(const DownloadFacts& facts) {
    std::string words = std::to_string(facts.characters) + " characters";
    // An empty source or time leaves out its whole phrase, so that the sentence in download_line
    // still closes properly: with neither, 5120 characters read just "5120 characters".
    if (!facts.source.empty()) words += " from " + facts.source;
    if (!facts.received_at.empty()) words += ", received " + utc_words(facts.received_at);
    return words;
}

std::string yes_no(bool yes) {
    return yes ? "yes" : "no";
}

}  // namespace

std::string download_line(const SurveyReport& report) {
    if (!report.download)
        return "Batch " + report.batch +
               " was stored by an earlier version of quarvo, which kept no raw dump.";
    const DownloadFacts& facts = *report.download;
    if (facts.ended_early())
        return "The download of this survey ended early (" + facts.early_end +
               "): this survey may be incomplete. Its raw dump holds " + from_where(facts) + ".";
    return "The download of this survey was complete. Its raw dump holds " + from_where(facts) +
           ".";
}

std::string early_end_note(const std::string& batch, const std::string& reason) {
    return "The download of batch " + batch + " ended early (" + reason +
           "): this survey may be incomplete.";
}

std::string download_end_json(const std::optional<std::string>& early_end) {
    // Three cases come in one optional: no value is a survey without a raw dump (null), an empty
    // text a complete download (ended_early false, reason null), and any other text the reason of
    // an early end.
    if (!early_end) return "null";
    json::Object download;
    download.boolean("ended_early", !early_end->empty());
    early_end->empty() ? download.null("reason") : download.text("reason", *early_end);
    return download.str();
}

std::vector<std::string> correction_lines(const SurveyReport& report) {
    // Exactly one line goes in for each correction, in the same order.
    // add_download_and_corrections_records pairs lines[i] with corrections[i], so leaving one out
    // or merging two here would break that pairing.
    std::vector<std::string> lines;
    for (const HeaderCorrection& c : report.corrections) {
        std::string line = capitalised(header_field_words(c.field));
        // A direction named for the first time had no name to correct.
        if (!c.old_value && is_direction_name_field(c.field)) {
            line += " set to ";
        } else {
            line += " corrected from ";
            // Reached without an old value only for a field that is no direction name; the line
            // then reads "corrected from nothing to 035".
            line += c.old_value.value_or("nothing");
            line += " to ";
        }
        line += c.new_value;
        line += " on ";
        // Keeps the day and drops the time: "2026-12-25T14:03:07Z" gives "2026-12-25". A shorter
        // text is taken whole, since substr from 0 cannot throw.
        line += c.at.substr(0, 10);
        line += ".";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string download_json(const SurveyReport& report) {
    if (!report.download) return "null";
    const DownloadFacts& facts = *report.download;
    json::Object download;
    download.boolean("ended_early", facts.ended_early());
    facts.ended_early() ? download.text("reason", facts.early_end) : download.null("reason");
    download.count("characters", facts.characters)
        .text("received_at", facts.received_at)
        .text("source", facts.source);
    return download.str();
}

void add_download_and_corrections_json(json::Object& object, const SurveyReport& report) {
    // download_json returns finished JSON, "null" included, so it goes in raw; added as text it
    // would become a string.
    object.raw("download", download_json(report));
    std::vector<std::string> corrections;
    for (const HeaderCorrection& c : report.corrections) {
        json::Object correction;
        correction.text("at", c.at).text("field", c.field);
        // A null keeps a field that had no old value apart from one whose old value was an empty
        // text.
        c.old_value ? correction.text("old", *c.old_value) : correction.null("old");
        corrections.push_back(correction.text("new", c.new_value).str());
    }
    object.raw("corrections", json::array(corrections));
    add_direction_names_json(object, report.direction_names);
}

void add_direction_names_json(json::Object& object, const DirectionNames& names) {
    // The member is left out altogether here, whereas "corrections" is written even when there are
    // none.
    if (names.empty()) return;
    json::Object named;
    if (names.approaching) named.text("+", *names.approaching);
    if (names.receding) named.text("-", *names.receding);
    object.raw("direction_names", named.str());
}

void add_download_and_corrections_records(CsvFile& file, const SurveyReport& report) {
    const std::string section = "Download";
    if (report.download) {
        const DownloadFacts& facts = *report.download;
        file.add({section, "Ended early", "", yes_no(facts.ended_early()), "", ""});
        file.add({section, "Reason", "", facts.early_end, "", ""});
        file.add(
            {section, "Characters", "", CsvCell::number(std::to_string(facts.characters)), "", ""});
        file.add({section, "Received at", "", facts.received_at, "", ""});
        file.add({section, "Source", "", facts.source, "", ""});
    } else {
        // One record stands in for the five above, so a reader of the CSV can tell a missing dump
        // from a dump with blank facts.
        file.add({section, "Raw dump", "", "none", "", ""});
    }
    file.add({section, download_line(report), "", "", "", ""});
    const std::vector<std::string> lines = correction_lines(report);
    for (std::size_t i = 0; i < lines.size(); ++i)
        file.add({"Corrections", lines[i], report.corrections[i].field,
                  report.corrections[i].new_value, "", ""});
}

void draw_download_and_corrections(PdfPages& pages, const SurveyReport& report) {
    // The optional is tested before ended_early() is called on it; a survey without a dump is
    // therefore drawn in the smaller plain font, like a complete one.
    const bool early = report.download && report.download->ended_early();
    pages.paragraph(from_latin1(download_line(report)), PdfPages::font(early ? 9 : 8, early),
                    PdfPages::mm(2));
    for (const std::string& line : correction_lines(report))
        pages.paragraph(from_latin1(line), PdfPages::font(8), PdfPages::mm(1));
}

}  // namespace quarvo
