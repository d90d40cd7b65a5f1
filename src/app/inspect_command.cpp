#include <QCommandLineOption>
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "app/text_options.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "dump/survey_log.h"
#include "dump/text_escapes.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

void append_field(std::string& out, const char* name, std::string_view value, bool first = false) {
    if (!first) out += ", ";
    out += '"';
    out += name;
    out += "\": ";
    out += json_string(value);
}

std::string header_json(const SurveyHeader& h) {
    std::string out = "{";
    append_field(out, "Label38", h.Label38, true);
    append_field(out, "Input_Batch_Number", h.Input_Batch_Number);
    append_field(out, "Input_Location_Code", h.Input_Location_Code);
    append_field(out, "Input_Batch_Date", h.Input_Batch_Date);
    append_field(out, "Input_Start_Time", h.Input_Start_Time);
    append_field(out, "Input_Posted_Speed", h.Input_Posted_Speed);
    append_field(out, "Input_Cutoff_Set", h.Input_Cutoff_Set);
    append_field(out, "Input_Alarm_Set", h.Input_Alarm_Set);
    out += "}";
    return out;
}

void write(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

// The JSON object of a finished dump, written as the records are visited: its size grows with
// the dump many times over, so it is never held whole. A dump whose extraction fails part of
// the way holds "error" instead of "records", so the records are first visited without output.
ExitStatus print_finished_dump(std::FILE* out, const CaptureBuffer& buffer,
                               const SurveyHeader& header) {
    write(out, "{\"header\": " + header_json(header));
    auto checked =
        visit_vehicle_records(buffer, header, [](const VehicleRecordView&) { return true; });
    if (!checked) {
        write(out, ", \"error\": " + json_string(checked.error().message()) + "}\n");
        return ExitStatus::Refused;
    }
    write(out, ", \"records\": [");
    std::string record;
    bool first = true;
    auto visited = visit_vehicle_records(buffer, header, [&](const VehicleRecordView& r) {
        record.assign(first ? "{" : ", {");
        first = false;
        append_field(record, "Offset", r.Offset, true);
        append_field(record, "Veh_Direction", r.Veh_Direction);
        append_field(record, "Speed", r.Speed);
        append_field(record, "Time", r.Time);
        append_field(record, "Date", r.Date);
        record += "}";
        write(out, record);
        return true;
    });
    (void)visited;  // the same records as the check above
    write(out, "]}\n");
    return ExitStatus::Done;
}

}  // namespace

namespace {

constexpr CommandText command_text{
    .command = "inspect",
    .description =
        "Finishes a copy of a saved survey dump as a download is finished and prints its header "
        "and vehicle records as JSON. The file is not changed. A trailer letter that the import "
        "refuses is refused.",
    .usage = "quarvo inspect FILE [--trailer LETTER]"};

}  // namespace

ExitStatus run_inspect(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CommandLine line(command_text);
    line.add_argument("FILE", "A saved survey dump, such as radar.log.");
    const QCommandLineOption trailer(
        "trailer", "The trailer letter of the batch number (default A).", "LETTER", "A");
    line.add_options({trailer});
    if (auto parsed = line.read(); !parsed) return parsed.error();
    // The batch number shown is one that the import would store the dump under.
    if (const QString refusal = trailer_option_refusal(line.parser(), trailer); !refusal.isEmpty())
        return told(ExitStatus::Refused, refusal);

    auto read = read_survey_log(std::filesystem::path(line.argument(0).toStdU16String()));
    if (!read) {
        print_utf8(stderr, read.error().message());
        // A file too large to be a dump is refused as not being one.
        return read.error().too_large ? ExitStatus::Refused : ExitStatus::Failed;
    }
    CaptureBuffer buffer = std::move(*read);
    SurveyHeader header;
    header.Trailer_code = to_latin1(line.value(trailer));
    mark_capture_end(buffer);
    extract_survey_header(buffer, header);
    return print_finished_dump(stdout, buffer, header);
}

}  // namespace quarvo
