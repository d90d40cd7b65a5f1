// Every figure of the workbooks of a report, a comparison and a history against the same figure in
// their CSV files and their JSON, as a spreadsheet (openpyxl) and a script read them: a value
// given in one is given in the others and says the same, a figure none of them gives is empty in
// all three, and no output has a figure the workbook lacks. On stored surveys of every kind: a
// long one, km/h, few vehicles, none, a limit that does not read with speeds not measured, a
// radar mode of neither unit with a direction of which nothing was measured, a run of days
// without a vehicle, and a study period.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/data_source.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "report/comparison/compare_surveys.h"
#include "report/comparison/comparison_csv.h"
#include "report/comparison/comparison_json.h"
#include "report/comparison/comparison_pdf.h"
#include "report/comparison/comparison_xlsx.h"
#include "report/history/history_csv.h"
#include "report/history/history_json.h"
#include "report/history/history_pdf.h"
#include "report/history/history_xlsx.h"
#include "report/history/site_history.h"
#include "report/survey/report_store.h"
#include "report/survey_documents/report_csv.h"
#include "report/survey_documents/report_json.h"
#include "report/survey_documents/report_xlsx.h"
#include "tests/case_name.h"
#include "tests/database/database_test_support.h"
#include "tests/file_bytes.h"
#include "tests/workbook_reader.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::CsvRows;
using testing_support::TestDatabase;

// A survey as the sign sends it, stored, then its stored rows changed by `changes` (%1 is its
// batch number); no records for a survey without vehicles.
struct StoredSurvey {
    const char* trailer;
    const char* day;  // of June 2001
    std::size_t records = 0;
    std::uint32_t seed = 1;
    const char* mode = "MPH";
    const char* posted = "035";
    std::vector<const char*> changes = {};

    std::string batch() const { return std::string("06") + day + "01-" + trailer; }
};

const StoredSurvey long_survey{"A", "09", 1200, 3};
const StoredSurvey kph_survey{"A", "10", 800, 4, "KPH", "050"};
const StoredSurvey few_survey{"A", "11", 30, 5};
const StoredSurvey no_vehicles{"B", "09"};
const StoredSurvey odd_rows{"A",
                            "12",
                            400,
                            6,
                            "MPH",
                            "035",
                            {R"(UPDATE "Header" SET "Violation_Alert" = '99999999999999'
                                WHERE "Batch_Number" = '%1')",
                             R"(UPDATE "Veh_Data" SET "Speed" = NULL
                                WHERE "Batch_Number" = '%1' AND "Offset" % 7 = 0)",
                             R"(UPDATE "Veh_Data" SET "Veh_Direction" = 'x'
                                WHERE "Batch_Number" = '%1' AND "Offset" % 11 = 1)"}};
const StoredSurvey unknown_mode{"A",
                                "13",
                                300,
                                7,
                                "MPH",
                                "035",
                                {R"(UPDATE "Header" SET "Radar_Mode" = 'RADAR'
                                    WHERE "Batch_Number" = '%1')",
                                 R"(UPDATE "Veh_Data" SET "Speed" = NULL
                                    WHERE "Batch_Number" = '%1' AND "Veh_Direction" = '?')"}};
// The second day's vehicles ten days later, by their dates alone.
const StoredSurvey with_gap{
    "A", "14", 600, 8, "MPH", "035", {R"(UPDATE "Veh_Data" SET "Date" = '06/25/01'
                                WHERE "Batch_Number" = '%1' AND "Date" = '06/15/01')"}};

const std::vector<StoredSurvey> every_survey = {long_survey, kph_survey,   few_survey, no_vehicles,
                                                odd_rows,    unknown_mode, with_gap};

// A database of its own with the surveys stored.
std::unique_ptr<TestDatabase> database_of(const std::vector<StoredSurvey>& surveys) {
    auto db = std::make_unique<TestDatabase>(Engine::SQLite);
    EXPECT_TRUE(prepare_database(db->location()).ok());
    for (const StoredSurvey& s : surveys) {
        std::string dump = testing_support::survey_dump("+++*");
        if (s.records > 0) {
            sign::DumpOptions options;
            options.seed = s.seed;
            options.records = s.records;
            options.mean_gap = 120;
            options.day = s.day;
            options.hour = "18";
            options.posted_speed = s.posted;
            dump = sign::generate_dump(options).value().text;
            mark_capture_end(dump);
        }
        SurveyHeader header = testing_support::completed_header(dump, s.trailer);
        header.Combo1 = s.mode;
        testing_support::RecordingOperator op;
        EXPECT_EQ(import_survey(header, dump, db->location(), op).status, ImportStatus::Stored)
            << s.batch() << ": " << ::testing::PrintToString(op.told);
        for (const char* change : s.changes)
            db->execute(QString::fromLatin1(change).arg(QString::fromStdString(s.batch())));
    }
    return db;
}

StudyPeriod period_of(const PeriodTexts& texts) {
    auto period = read_study_period(texts);
    EXPECT_TRUE(period.ok()) << period.error();
    return period.ok() ? *period : StudyPeriod{};
}

QJsonObject json_object(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

CsvRows csv_of(const QString& path) {
    return testing_support::csv_rows(
        QByteArray::fromStdString(testing_support::file_bytes(path.toStdString())));
}

QJsonArray sheet_rows(const QJsonObject& book, const char* name) {
    QJsonArray rows = testing_support::sheet_named(book, name)["rows"].toArray();
    EXPECT_FALSE(rows.isEmpty()) << name;
    if (!rows.isEmpty()) rows.removeFirst();  // the heading
    return rows;
}

QJsonObject cell(const QJsonArray& row, qsizetype column) {
    return column < row.size() ? row[column].toObject() : QJsonObject();
}

std::string field(const std::vector<std::string>& row, std::size_t column) {
    return column < row.size() ? row[column] : std::string();
}

// The JSON's member at a path of keys; undefined where there is none.
QJsonValue at(QJsonValue value, const std::vector<QString>& path) {
    for (const QString& key : path) value = value.toObject()[key];
    return value;
}

const char* const group_keys[] = {"all", "+", "-", "?"};

// "06/09/2001 08:00 PM" as openpyxl gives a date and time, "2001-06-09T20:00".
std::string iso_of(const std::string& us) {
    if (us.size() != 19) return "not a date and time: " + us;
    int hour = std::stoi(us.substr(11, 2)) % 12 + (us.substr(17, 2) == "PM" ? 12 : 0);
    return us.substr(6, 4) + "-" + us.substr(0, 2) + "-" + us.substr(3, 2) + "T" +
           (hour < 10 ? "0" : "") + std::to_string(hour) + ":" + us.substr(14, 2);
}

// An hour of the JSON's hourly table, whose date has the first edition's two-digit year.
std::string iso_of_hour(const QJsonObject& hour) {
    const std::string date = hour["date"].toString().toStdString();
    return iso_of(date.substr(0, 6) + "20" + date.substr(6) + " " +
                  hour["hour"].toString().toStdString());
}

// The places a number cell shows, by its number format; -1 for as it is.
int places_of(const QJsonObject& cell) {
    const QString format = cell["f"].toString();
    if (format == "0.0") return 1;
    if (format.startsWith("+0.00") || format == "0.00") return 2;
    return -1;
}

// One figure as the workbook's cell, the CSV's text and the JSON's value give it. A number is
// the same number in all three, the CSV and the JSON to the places the cell shows; a date and
// time, a truth value or a text the same in all three.
void expect_agree(const QJsonObject& cell, const std::string& csv, const QJsonValue& json) {
    SCOPED_TRACE("workbook " + QJsonDocument(cell).toJson(QJsonDocument::Compact).toStdString() +
                 ", CSV \"" + csv + "\", JSON " +
                 QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact).toStdString());
    if (cell.isEmpty()) {
        EXPECT_EQ(csv, "");
        EXPECT_TRUE(json.isNull() || json.isUndefined());
        return;
    }
    const QString type = cell["t"].toString();
    if (type == "n") {
        ASSERT_FALSE(csv.empty());
        ASSERT_TRUE(json.isDouble());
        const double value = cell["v"].toDouble();
        const int places = places_of(cell);
        const double within = places < 0 ? 0 : 0.5 * std::pow(10.0, -places) + 1e-9;
        EXPECT_LE(std::abs(std::stod(csv) - value), within);
        EXPECT_EQ(std::stod(csv), json.toDouble());
    } else if (type == "d") {
        EXPECT_EQ(iso_of(csv), cell["v"].toString().toStdString());
        EXPECT_EQ(json.toString(), cell["v"].toString());
    } else if (type == "b") {
        EXPECT_EQ(csv, cell["v"].toBool() ? "yes" : "no");
        EXPECT_EQ(json.toBool(), cell["v"].toBool());
    } else {
        EXPECT_EQ(csv, cell["v"].toString().toStdString());
        EXPECT_EQ(json.toString(), cell["v"].toString());
    }
}

// The records of one section of a CSV file of the report: its value, unit and share by figure
// and direction; each found is crossed off, so that none is left over.
class CsvSection {
  public:
    CsvSection(const CsvRows& rows, const std::set<std::string>& sections) {
        for (const std::vector<std::string>& row : rows)
            if (sections.count(field(row, 0)) && !field(row, 1).starts_with("No vehicle from"))
                records_[{field(row, 1), field(row, 2)}] = row;
    }
    CsvSection(const CsvRows& rows, const std::string& section)
        : CsvSection(rows, std::set<std::string>{section}) {}
    // The column of the record; empty where there is none.
    std::string take(const std::string& figure, const std::string& direction, std::size_t column) {
        const auto found = records_.find({figure, direction});
        if (found == records_.end()) return {};
        taken_.insert(found->first);
        return field(found->second, column);
    }
    std::set<std::pair<std::string, std::string>> left() const {
        std::set<std::pair<std::string, std::string>> left;
        for (const auto& [key, row] : records_)
            if (!taken_.count(key)) left.insert(key);
        return left;
    }

  private:
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> records_;
    std::set<std::pair<std::string, std::string>> taken_;
};

// The JSON of a report's figure, for group `g`, by the workbook's label: the figure itself, and
// its share where it has one.
// "Headway 0 s", "Headway 5 to 9 s", "Headway 30 s or more": a bin of the headways by its ends.
std::string headway_bin_words(const QJsonObject& bin) {
    const int from = bin["at_least"].toInt();
    if (bin["under"].isNull()) return "Headway " + std::to_string(from) + " s or more";
    const int under = bin["under"].toInt();
    if (under == from + 1) return "Headway " + std::to_string(from) + " s";
    return "Headway " + std::to_string(from) + " to " + std::to_string(under - 1) + " s";
}

// The headways' and the free-flowing vehicles' figures of the JSON by the workbook's label.
std::optional<std::pair<QJsonValue, QJsonValue>> headway_json_figure(const QJsonObject& group,
                                                                     const std::string& label) {
    using Found = std::pair<QJsonValue, QJsonValue>;
    const std::map<std::string, std::vector<QString>> plain = {
        {"Vehicles with a headway", {"headways", "counted"}},
        {"Headway from which a vehicle is free-flowing", {"free_flowing", "headway_at_least"}},
        {"Free-flowing vehicles", {"free_flowing", "vehicles"}},
        {"Free-flowing mean speed", {"free_flowing", "mean"}},
        {"Free-flowing 50th percentile speed (median)", {"free_flowing", "p50"}},
        {"Free-flowing 85th percentile speed (operating speed)", {"free_flowing", "p85"}}};
    if (const auto found = plain.find(label); found != plain.end())
        return Found{at(group, found->second), {}};
    if (label == "Following closely (headway under 2 s)")
        return Found{at(group, {"headways", "following_closely", "vehicles"}),
                     at(group, {"headways", "following_closely", "percent"})};
    if (label.starts_with("Free-flowing vehicles over the posted limit of "))
        return Found{at(group, {"free_flowing", "over_limit", "vehicles"}),
                     at(group, {"free_flowing", "over_limit", "percent"})};
    if (!label.starts_with("Headway ")) return std::nullopt;
    for (const QJsonValue& bin : at(group, {"headways", "bins"}).toArray())
        if (headway_bin_words(bin.toObject()) == label) return Found{bin["vehicles"], {}};
    return Found{};
}

std::pair<QJsonValue, QJsonValue> report_json_figure(const QJsonObject& report,
                                                     const std::string& label, int g) {
    const QJsonObject group = report["groups"].toArray().at(g).toObject();
    if (const auto headway = headway_json_figure(group, label)) return *headway;
    const std::map<std::string, QString> plain = {
        {"Vehicles", "vehicles"},    {"Vehicles with a measured speed", "measured"},
        {"Mean speed", "mean"},      {"Standard deviation (sample, n-1)", "standard_deviation"},
        {"Lowest speed", "minimum"}, {"Highest speed", "maximum"}};
    if (const auto found = plain.find(label); found != plain.end())
        return {group[found->second], {}};
    if (label.find("th percentile speed") != std::string::npos)
        return {at(group, {"percentiles", "p" + QString::fromStdString(label.substr(0, 2))}), {}};
    if (label.ends_with(" pace: from")) return {at(group, {"pace", "low"}), {}};
    if (label.ends_with(" pace: up to, not including")) return {at(group, {"pace", "high"}), {}};
    if (label == "Vehicles in the pace")
        return {at(group, {"pace", "vehicles"}), at(group, {"pace", "percent"})};
    if (label.starts_with("Over the posted limit of "))
        return {at(group, {"over_limit", "vehicles"}), at(group, {"over_limit", "percent"})};
    if (label.starts_with("Compliance: at or under the posted limit of "))
        return {at(group, {"compliance", "vehicles"}), at(group, {"compliance", "percent"})};
    const QJsonObject peak = at(report, {"hourly", "peak", group_keys[g]}).toObject();
    if (label == "Busiest clock hour")
        return {peak.isEmpty() ? QJsonValue() : QString::fromStdString(iso_of_hour(peak)), {}};
    if (label == "Vehicles in the busiest clock hour") return {peak[group_keys[g]], {}};
    // A band: "Over 35 to 40 mph (Over_5)".
    for (const QJsonValue& band : group["bands"].toArray())
        if (label.ends_with("(" + band["field"].toString().toStdString() + ")"))
            return {band["vehicles"], band["percent"]};
    return {};
}

// The JSON's figures of an object that are given (not null), as paths under `prefix`, for the
// count of those the workbook has; a list's elements are each one figure, its vehicles (a
// band's, a headway bin's).
void given_figures(const QJsonObject& object, const std::string& prefix,
                   std::set<std::string>& given) {
    for (const QString& key : object.keys()) {
        const std::string path = prefix + key.toStdString();
        const QJsonValue value = object[key];
        if (value.isObject())
            given_figures(value.toObject(), path + ".", given);
        else if (value.isArray())
            for (const QJsonValue& element : value.toArray())
                given.insert(path + "[" + QJsonDocument(element.toObject()).toJson().toStdString() +
                             "].vehicles");
        else if (!value.isNull())
            given.insert(path);
    }
}

std::set<std::string> given_figures(QJsonObject group) {
    group.remove("direction");
    group.remove("few_vehicles");
    std::set<std::string> given;
    given_figures(group, "", given);
    return given;
}

struct ReportCase {
    const char* name;
    StoredSurvey survey;
    PeriodTexts period = {};
};
QUARVO_PRINT_CASE_BY_NAME(ReportCase)

class ReportFigureOutputs : public ::testing::TestWithParam<ReportCase> {
  protected:
    void SetUp() override {
        db_ = database_of({GetParam().survey});
        auto report = load_survey_report(db_->location(), GetParam().survey.batch(),
                                         period_of(GetParam().period));
        ASSERT_TRUE(report.ok()) << report.error().message;
        report_ = std::move(*report);
        json_ = json_object(report_json(report_));
        const QString records = db_->folder() + "/survey.csv";
        ASSERT_TRUE(write_figures_csv(report_, figures_csv_path(records)).ok());
        csv_ = csv_of(figures_csv_path(records));
        const QString workbook = db_->folder() + "/survey.xlsx";
        auto written = write_report_workbook(db_->location(), report_, workbook);
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        book_ = testing_support::openpyxl_reading(workbook);
    }

    std::unique_ptr<TestDatabase> db_;
    SurveyReport report_;
    QJsonObject json_;
    CsvRows csv_;
    QJsonObject book_;
};

// The Figures sheet, a row a figure: label, unit, the figure of each group, then each group's
// share; a range of speeds is a row at each end, where the CSV has "29 to under 39".
TEST_P(ReportFigureOutputs, EveryFigureOfTheFiguresSheet) {
    CsvSection csv(csv_, {"Figures", "Headways", "Free-flowing vehicles"});
    std::vector<std::set<std::string>> seen(4);
    for (const QJsonValue& value : sheet_rows(book_, "Figures")) {
        const QJsonArray row = value.toArray();
        const std::string label = cell(row, 0)["v"].toString().toStdString();
        const std::string unit = cell(row, 1)["v"].toString().toStdString();
        SCOPED_TRACE(label);
        std::string figure = label;
        int end = -1;  // of a range: 0 its low end, 1 its high end
        for (const auto& [suffix, which] :
             {std::pair{std::string(": from"), 0}, {std::string(": up to, not including"), 1}})
            if (label.ends_with(suffix)) {
                figure = label.substr(0, label.size() - suffix.size());
                end = which;
            }
        for (int g = 0; g < 4; ++g) {
            SCOPED_TRACE(group_keys[g]);
            std::string value_text = csv.take(figure, group_keys[g], 3);
            if (end >= 0 && !value_text.empty()) {
                const std::size_t to = value_text.find(" to under ");
                value_text = end == 0 ? value_text.substr(0, to) : value_text.substr(to + 10);
            }
            const auto [json, json_share] = report_json_figure(json_, label, g);
            expect_agree(cell(row, 2 + g), value_text, json);
            if (end < 0)
                expect_agree(cell(row, 6 + g), csv.take(figure, group_keys[g], 5), json_share);
            if (!value_text.empty()) {
                EXPECT_EQ(csv.take(figure, group_keys[g], 4), unit);
            }
            if (!json.isNull() && !json.isUndefined())
                seen[static_cast<std::size_t>(g)].insert(label);
        }
    }
    EXPECT_EQ(csv.left(), (std::set<std::pair<std::string, std::string>>{}));
    // Each group's figures of the JSON (a share's two, a range's two) are the workbook's.
    for (int g = 0; g < 4; ++g) {
        const QJsonObject group = json_["groups"].toArray().at(g).toObject();
        std::size_t given = 0;
        for (const std::string& figure : given_figures(group))
            given += figure.ends_with(".percent") ? 0U : 1U;
        const bool peak = !at(json_, {"hourly", "peak", group_keys[g]}).isNull();
        EXPECT_EQ(seen[static_cast<std::size_t>(g)].size(), given + (peak ? 2 : 0))
            << group_keys[g];
    }
}

// The Speeds by hour sheet, a row an hour: its minute, label, whether partial, then for each
// group its vehicles, measured, mean, p50, p85, over the limit and its share, and few vehicles.
TEST_P(ReportFigureOutputs, EveryFigureOfTheSpeedsByHour) {
    CsvSection csv(csv_, "Hourly speeds");
    const QJsonArray rows = sheet_rows(book_, "Speeds by hour");
    const QJsonArray hours = at(json_, {"hourly", "hours"}).toArray();
    ASSERT_EQ(rows.size(), hours.size());
    const std::string over = report_.limit
                                 ? "Over the posted limit of " + std::to_string(*report_.limit) +
                                       (report_.unit.empty() ? "" : " " + report_.unit)
                                 : std::string("none");
    for (qsizetype h = 0; h < rows.size(); ++h) {
        const QJsonArray row = rows[h].toArray();
        const QJsonObject hour = hours[h].toObject();
        const std::string label = cell(row, 1)["v"].toString().toStdString();
        SCOPED_TRACE(label);
        expect_agree(cell(row, 0), label, QString::fromStdString(iso_of_hour(hour)));
        expect_agree(cell(row, 2), csv.take(label + ": Partial hour", "", 3), hour["partial"]);
        for (int g = 0; g < 4; ++g) {
            SCOPED_TRACE(group_keys[g]);
            const QJsonObject s = hour["speeds"].toObject()[group_keys[g]].toObject();
            const int c = 3 + 8 * g;
            const std::pair<const char*, const char*> figures[] = {
                {"Vehicles", "vehicles"},
                {"Vehicles with a measured speed", "measured"},
                {"Mean speed", "mean"},
                {"50th percentile speed (median)", "p50"},
                {"85th percentile speed", "p85"}};
            for (int f = 0; f < 5; ++f)
                expect_agree(cell(row, c + f),
                             csv.take(label + ": " + figures[f].first, group_keys[g], 3),
                             s[figures[f].second]);
            expect_agree(cell(row, c + 5), csv.take(label + ": " + over, group_keys[g], 3),
                         at(s, {"over_limit", "vehicles"}));
            expect_agree(cell(row, c + 6), csv.take(label + ": " + over, group_keys[g], 5),
                         at(s, {"over_limit", "percent"}));
            expect_agree(cell(row, c + 7),
                         csv.take(label + ": Fewer than 50 measured", group_keys[g], 3),
                         s["few_vehicles"]);
        }
    }
    EXPECT_EQ(csv.left(), (std::set<std::pair<std::string, std::string>>{}));
}

const ReportCase report_cases[] = {
    {"ALongSurvey", long_survey},
    {"Kph", kph_survey},
    {"FewVehicles", few_survey},
    {"NoVehicles", no_vehicles},
    {"ALimitThatDoesNotReadAndSpeedsNotMeasured", odd_rows},
    {"ARadarModeOfNeitherUnitAndADirectionNotMeasured", unknown_mode},
    {"DaysWithoutAVehicle", with_gap},
    {"AStudyPeriod",
     long_survey,
     {.from = "",
      .to = "",
      .hours = "18:00-22:00,06:00-09:00",
      .days = "sat,sun",
      .free_flow = ""}},
};

INSTANTIATE_TEST_SUITE_P(Surveys, ReportFigureOutputs, ::testing::ValuesIn(report_cases),
                         testing_support::CaseName());

struct ComparisonCase {
    const char* name;
    StoredSurvey before;
    StoredSurvey after;
    PeriodTexts period = {};
};
QUARVO_PRINT_CASE_BY_NAME(ComparisonCase)

// "35.2 mph": a survey's speed with its unit, as the CSV gives it when the units differ; "66.7
// (2)": a share's per cent with its vehicles.
std::string number_part(const std::string& text, bool vehicles = false) {
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) return vehicles ? std::string() : text;
    if (!vehicles) return text.substr(0, space);
    return text.substr(space + 2, text.size() - space - 3);
}

// A compared figure of the Figures sheet of a comparison: the workbook's label, the CSV's,
// the key of the JSON's group of each survey, and of its difference.
struct ComparedFigure {
    const char* label;
    const char* csv;
    std::vector<QString> figure;
    const char* difference = nullptr;
    bool vehicles = false;  // the vehicles of a share, which the CSV has in brackets
    // The estimate a percentile's interval is built on, without figures of the surveys.
    bool estimate = false;
};

const ComparedFigure compared_figures[] = {
    {"Vehicles", "Vehicles", {"vehicles"}},
    {"Vehicles with a measured speed", "Vehicles with a measured speed", {"measured"}},
    {"Mean speed", "Mean speed", {"mean"}, "mean"},
    {"Standard deviation (sample, n-1)",
     "Standard deviation (sample, n-1)",
     {"standard_deviation"}},
    {"50th percentile speed (median)",
     "50th percentile speed (median)",
     {"percentiles", "p50"},
     "p50"},
    {"50th percentile speed (median), estimate of the speeds driven",
     "50th percentile speed (median), estimate of the speeds driven",
     {},
     "p50",
     false,
     true},
    {"85th percentile speed", "85th percentile speed", {"percentiles", "p85"}, "p85"},
    {"85th percentile speed, estimate of the speeds driven",
     "85th percentile speed, estimate of the speeds driven",
     {},
     "p85",
     false,
     true},
    {"Over the posted limit, share",
     "Over the posted limit, share (vehicles)",
     {"over_limit", "percent"},
     "over_limit_share"},
    {"Over the posted limit, vehicles",
     "Over the posted limit, share (vehicles)",
     {"over_limit", "vehicles"},
     nullptr,
     true},
    {"Compliance: at or under the posted limit, share",
     "Compliance: at or under the posted limit, share (vehicles)",
     {"compliance", "percent"},
     "compliance_share"},
    {"Compliance: at or under the posted limit, vehicles",
     "Compliance: at or under the posted limit, share (vehicles)",
     {"compliance", "vehicles"},
     nullptr,
     true},
    {"Free-flowing vehicles (headway at least 4 s)",
     "Free-flowing vehicles (headway at least 4 s)",
     {"free_flowing", "vehicles"}},
    {"Free-flowing mean speed",
     "Free-flowing mean speed",
     {"free_flowing", "mean"},
     "free_flowing_mean"},
    {"Free-flowing 50th percentile speed (median)",
     "Free-flowing 50th percentile speed (median)",
     {"free_flowing", "p50"},
     "free_flowing_p50"},
    {"Free-flowing 85th percentile speed (operating speed)",
     "Free-flowing 85th percentile speed (operating speed)",
     {"free_flowing", "p85"},
     "free_flowing_p85"},
    {"Free-flowing over the posted limit, share",
     "Free-flowing over the posted limit, share (vehicles)",
     {"free_flowing", "over_limit", "percent"},
     "free_flowing_over_limit_share"},
    {"Free-flowing over the posted limit, vehicles",
     "Free-flowing over the posted limit, share (vehicles)",
     {"free_flowing", "over_limit", "vehicles"},
     nullptr,
     true},
};

class ComparisonFigureOutputs : public ::testing::TestWithParam<ComparisonCase> {};

// A row a compared figure for each group: direction, figure, unit, before, after, the difference
// and its interval.
TEST_P(ComparisonFigureOutputs, EveryFigureOfTheFiguresSheet) {
    const ComparisonCase& c = GetParam();
    const auto db = database_of({c.before, c.after});
    auto comparison =
        load_comparison(db->location(), c.before.batch(), c.after.batch(), period_of(c.period));
    ASSERT_TRUE(comparison.ok()) << comparison.error().message;
    const QJsonObject json = json_object(comparison_json(*comparison));
    const QString csv_path = db->folder() + "/comparison.csv";
    const QString book_path = db->folder() + "/comparison.xlsx";
    ASSERT_TRUE(write_comparison_csv(*comparison, csv_path).ok());
    ASSERT_TRUE(write_comparison_workbook(*comparison, book_path).ok());
    CsvSection csv(csv_of(csv_path), "Figures");
    const QJsonArray rows = sheet_rows(testing_support::openpyxl_reading(book_path), "Figures");
    constexpr int figures = std::size(compared_figures);
    ASSERT_EQ(rows.size(), 4 * figures);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        const int g = static_cast<int>(r / figures);
        const ComparedFigure& f = compared_figures[r % figures];
        SCOPED_TRACE(std::string(f.label) + ", " + group_keys[g]);
        EXPECT_EQ(cell(row, 1)["v"].toString(), f.label);
        const QJsonObject differences = json["groups"].toArray().at(g).toObject();
        for (int side = 0; side < 2; ++side) {
            if (f.estimate) {
                EXPECT_TRUE(cell(row, 3 + side).isEmpty());
                EXPECT_EQ(csv.take(f.csv, group_keys[g], 3 + static_cast<std::size_t>(side)), "");
                continue;
            }
            const QJsonValue survey = at(json, {side == 0 ? "before" : "after", "groups"});
            expect_agree(
                cell(row, 3 + side),
                number_part(csv.take(f.csv, group_keys[g], 3 + static_cast<std::size_t>(side)),
                            f.vehicles),
                at(survey.toArray().at(g), f.figure));
        }
        const QString key = QString::fromLatin1(f.difference ? f.difference : "none");
        expect_agree(cell(row, 5), f.vehicles ? "" : csv.take(f.csv, group_keys[g], 5),
                     differences[key + (f.estimate ? "_difference_estimate" : "_difference")]);
        // A percentile's interval stands with its estimate, in every output alike.
        const bool nearest_rank = (key == "p50" || key == "p85") && !f.estimate;
        const QJsonArray ci95 =
            nearest_rank ? QJsonArray() : differences[key + "_difference_ci95"].toArray();
        for (int end = 0; end < 2; ++end) {
            const std::string csv_end =
                f.vehicles ? "" : csv.take(f.csv, group_keys[g], 6 + static_cast<std::size_t>(end));
            expect_agree(cell(row, 6 + end), csv_end, ci95.isEmpty() ? QJsonValue() : ci95.at(end));
        }
    }
    EXPECT_EQ(csv.left(), (std::set<std::pair<std::string, std::string>>{}));
}

const ComparisonCase comparison_cases[] = {
    {"TwoUnits", long_survey, kph_survey},
    {"FewAgainstNone", few_survey, no_vehicles},
    {"NoneAgainstALongSurvey", no_vehicles, long_survey},
    {"ALimitThatDoesNotRead", long_survey, odd_rows},
    {"NeitherUnitAgainstDaysWithoutAVehicle", unknown_mode, with_gap},
    {"AStudyPeriod",
     long_survey,
     with_gap,
     {.from = "", .to = "", .hours = "19:00-23:00", .days = "", .free_flow = ""}},
};

INSTANTIATE_TEST_SUITE_P(Surveys, ComparisonFigureOutputs, ::testing::ValuesIn(comparison_cases),
                         testing_support::CaseName());

// The columns of a sheet's or a CSV file's row by the names of its heading.
template <class Row, class Cell>
std::map<std::string, Cell> by_heading(const std::vector<std::string>& headings, const Row& row,
                                       Cell (*cell_at)(const Row&, std::size_t)) {
    std::map<std::string, Cell> cells;
    for (std::size_t c = 0; c < headings.size(); ++c) cells[headings[c]] = cell_at(row, c);
    return cells;
}

QJsonObject sheet_cell(const QJsonArray& row, std::size_t column) {
    return cell(row, static_cast<qsizetype>(column));
}

std::string csv_cell(const std::vector<std::string>& row, std::size_t column) {
    return field(row, column);
}

std::vector<std::string> headings_of(const QJsonObject& book, const char* sheet) {
    std::vector<std::string> headings;
    const QJsonArray rows = testing_support::sheet_named(book, sheet)["rows"].toArray();
    for (const QJsonValue& heading : rows[0].toArray())
        headings.push_back(heading["v"].toString().toStdString());
    return headings;
}

// The Figures sheet of a history: a row a survey and group.
void expect_history_figures(const QJsonObject& book, const CsvRows& csv,
                            const QJsonArray& surveys) {
    const QJsonArray figures = sheet_rows(book, "Figures");
    ASSERT_EQ(figures.size(), static_cast<qsizetype>(every_survey.size() * 4));
    ASSERT_EQ(csv.size(), every_survey.size() * 4 + 1);
    const std::pair<const char*, std::vector<QString>> columns[] = {
        {"Vehicles", {"vehicles"}},
        {"Measured", {"measured"}},
        {"Mean speed", {"mean"}},
        {"p50", {"p50"}},
        {"p85", {"p85"}},
        {"Over the limit", {"over_limit", "vehicles"}},
        {"Over the limit (%)", {"over_limit", "percent"}},
        {"Compliance", {"compliance", "vehicles"}},
        {"Compliance (%)", {"compliance", "percent"}},
        {"Average daily traffic", {"average_daily_traffic"}},
        {"Few vehicles", {"few_vehicles"}},
        {"Free-flowing", {"free_flowing", "vehicles"}},
        {"Free-flowing mean speed", {"free_flowing", "mean"}},
        {"Free-flowing p50", {"free_flowing", "p50"}},
        {"Free-flowing p85", {"free_flowing", "p85"}},
        {"Free-flowing over the limit", {"free_flowing", "over_limit", "vehicles"}},
        {"Free-flowing over the limit (%)", {"free_flowing", "over_limit", "percent"}}};
    for (qsizetype r = 0; r < figures.size(); ++r) {
        auto sheet = by_heading(headings_of(book, "Figures"), figures[r].toArray(), sheet_cell);
        auto record = by_heading(csv[0], csv[static_cast<std::size_t>(r) + 1], csv_cell);
        const QJsonObject survey = surveys[r / 4].toObject();
        const QJsonObject group = survey["groups"].toArray().at(r % 4).toObject();
        SCOPED_TRACE(record["Batch"] + " " + record["Direction"]);
        EXPECT_EQ(sheet["Batch"]["v"].toString(), survey["batch"].toString());
        EXPECT_EQ(record["Batch"], survey["batch"].toString().toStdString());
        EXPECT_EQ(sheet["Direction"]["v"].toString(), group["direction"].toString());
        EXPECT_EQ(record["Direction"], group["direction"].toString().toStdString());
        EXPECT_EQ(sheet["Unit"]["v"].toString(), survey["unit"].toString());
        EXPECT_EQ(record["Unit"], survey["unit"].toString().toStdString());
        for (const auto& [name, key] : columns)
            expect_agree(sheet[name], record[name], at(group, key));
    }
}

// The Surveys sheet of a history: a row a survey, with the figures of all its vehicles, as the
// CSV's record of all vehicles has them.
void expect_history_surveys(const QJsonObject& book, const CsvRows& csv,
                            const QJsonArray& surveys) {
    const QJsonArray rows = sheet_rows(book, "Surveys");
    ASSERT_EQ(rows.size(), surveys.size());
    const std::pair<const char*, std::vector<QString>> columns[] = {
        {"Vehicles", {"vehicles"}},
        {"Average daily traffic", {"average_daily_traffic"}},
        {"Posted limit", {"posted_limit"}},
        {"Mean speed", {"groups", "0", "mean"}},
        {"p50", {"groups", "0", "p50"}},
        {"p85", {"groups", "0", "p85"}},
        {"Over the limit (%)", {"groups", "0", "over_limit", "percent"}},
        {"Few vehicles", {"groups", "0", "few_vehicles"}}};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        auto sheet = by_heading(headings_of(book, "Surveys"), rows[r].toArray(), sheet_cell);
        auto record = by_heading(csv[0], csv[static_cast<std::size_t>(r) * 4 + 1], csv_cell);
        const QJsonObject survey = surveys[r].toObject();
        SCOPED_TRACE(record["Batch"]);
        ASSERT_EQ(record["Direction"], "all");
        for (const auto& [name, path] : columns) {
            QJsonValue value = survey;
            for (const QString& key : path)
                value = key == "0" ? value.toArray().at(0) : value.toObject()[key];
            expect_agree(sheet[name], record[name], value);
        }
        // The JSON counts the days of a survey without a vehicle's clock time as 0.
        expect_agree(sheet["Days"], record["Days"],
                     survey["first_day"].isNull() ? QJsonValue() : survey["days"]);
    }
}

// A history of every kind of survey, and one over a study period.
TEST(HistoryFigureOutputs, EveryFigureOfTheFiguresAndSurveysSheets) {
    const auto db = database_of(every_survey);
    std::vector<std::string> batches;
    for (const StoredSurvey& s : every_survey) batches.push_back(s.batch());
    for (const PeriodTexts& period :
         {PeriodTexts{},
          PeriodTexts{.from = "", .to = "", .hours = "18:00-23:00", .days = "", .free_flow = ""}}) {
        SCOPED_TRACE(period.hours);
        auto history = load_chosen_history(db->location(), batches, period_of(period));
        ASSERT_TRUE(history.ok()) << history.error().message;
        const QJsonArray surveys = json_object(history_json(*history))["surveys"].toArray();
        const QString csv_path = db->folder() + "/history.csv";
        const QString book_path = db->folder() + "/history.xlsx";
        ASSERT_TRUE(write_history_csv(*history, csv_path).ok());
        ASSERT_TRUE(write_history_workbook(*history, book_path).ok());
        const CsvRows csv = csv_of(csv_path);
        const QJsonObject book = testing_support::openpyxl_reading(book_path);
        expect_history_figures(book, csv, surveys);
        expect_history_surveys(book, csv, surveys);
    }
}

}  // namespace
}  // namespace quarvo
