// Texts that a spreadsheet would take for formulas, typed, edited and in a dump's own fields, in
// every CSV file quarvo writes, opened by LibreOffice with its formulas evaluated: none becomes a
// formula, each shows as its text after an apostrophe, and the numbers stay numbers.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dump/survey_log.h"
#include "tests/app/stored_surveys.h"
#include "tests/workbook_reader.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::CommandRun;

const std::string link = "=HYPERLINK(\"http://127.0.0.1/x\",\"y\")";

// The record directions of the dump: a record's fields end at a comma, so none holds one.
const std::vector<std::string> record_directions = {"=1+2", "@SUM(1)", "-1+2", "+1+2", "\t=1+2"};

// A dump of the sign whose location code and first records' directions are texts that start as
// formulas; the records near its end keep their signs, as the end marks need them.
std::string hostile_dump(std::uint32_t seed) {
    sign::DumpOptions options;
    options.seed = seed;
    options.records = 300;
    std::string text = sign::generate_dump(options).value().text;
    text.replace(sign::header_position::location_code - 1, 5, "=1+23");
    std::size_t at = text.find("DATA:");
    for (const std::string& direction : record_directions) {
        at = text.find_first_of("+-", text.find(',', at));
        text.replace(at, 1, direction);
        at += direction.size();
    }
    return text;
}

// A cell as LibreOffice shows it: its kind and its text.
struct Cell {
    std::string kind;
    std::string text;
};

// Every cell of the workbook's sheets, row by row.
std::vector<std::vector<Cell>> cells_of(const QJsonObject& workbook) {
    std::vector<std::vector<Cell>> rows;
    for (const QJsonValue& sheet : workbook["sheets"].toArray())
        for (const QJsonValue& row : sheet["rows"].toArray()) {
            std::vector<Cell> cells;
            for (const QJsonValue& cell : row.toArray())
                cells.push_back({cell["t"].toString().toStdString(),
                                 cell["v"].toVariant().toString().toStdString()});
            rows.push_back(cells);
        }
    return rows;
}

// LibreOffice reads a carriage return inside a field as a line feed.
std::string as_shown(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    return "'" + text;
}

class CsvFormulas : public testing_support::StoredSurveys {
  protected:
    void store(const QString& dump, const QString& trailer, const QStringList& texts) {
        const CommandRun run = quarvo(QStringList{"import", dump, "--trailer", trailer} + texts);
        ASSERT_EQ(run.status, 0) << run.err;
    }
};

TEST_P(CsvFormulas, NoStoredTextBecomesAFormulaAndNumbersStayNumbers) {
    const QString folder = db().folder();
    const QString dump_a = folder + "/a.log";
    const QString dump_b = folder + "/b.log";
    ASSERT_TRUE(save_survey_log(dump_a.toStdString(), hostile_dump(11)).ok());
    ASSERT_TRUE(save_survey_log(dump_b.toStdString(), hostile_dump(12)).ok());
    // Typed at the import, then corrected by an edit; and typed only.
    store(dump_a, "A",
          {"--location", "+1+2", "--direction", "@SUM(1)", "--zone", "\r=1+2", "--posted", "30"});
    ASSERT_EQ(quarvo({"edit", "060901-A", "--location", QString::fromStdString(link)}).status, 0);
    store(dump_b, "B", {"--location", "=1+2", "--direction", "-1+2", "--zone", "\t=1+2"});

    const QString out = folder + "/out";
    ASSERT_TRUE(QDir().mkpath(out));
    const QStringList commands[] = {
        {"report", "060901-A", "--csv", out + "/records.csv"},
        {"export", "060901-A", "--vehicles", "--csv", out + "/vehicles.csv"},
        {"export", "060901-A", "--intervals", "60", "--csv", out + "/intervals.csv"},
        {"compare", "060901-B", "060901-A", "--csv", out + "/compare.csv"},
        {"history", "060901-A", "060901-B", "--csv", out + "/history.csv"},
    };
    for (const QStringList& command : commands) {
        const CommandRun run = quarvo(command);
        ASSERT_EQ(run.status, 0) << command.join(' ').toStdString() << ": " << run.err;
    }
    const QStringList files = {"records",   "records-figures", "vehicles",
                               "intervals", "compare",         "history"};
    QStringList csv_files;
    for (const QString& file : files) csv_files << out + "/" + file + ".csv";
    const QStringList workbooks =
        testing_support::libreoffice_workbooks_of_csv(csv_files, folder + "/opened");
    ASSERT_EQ(workbooks.size(), files.size());

    // The texts each file shows, each after its apostrophe.
    const std::map<QString, std::vector<std::string>> shown = {
        {"records", record_directions},  {"records-figures", {link, "@SUM(1)", "\r=1+2", "=1+23"}},
        {"vehicles", record_directions}, {"intervals", {}},
        {"compare", {"=1+2", link}},     {"history", {link, "=1+2"}},
    };
    for (qsizetype f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f].toStdString());
        const auto rows = cells_of(testing_support::openpyxl_reading(workbooks[f]));
        ASSERT_FALSE(rows.empty());
        std::set<std::string> texts;
        std::size_t numbers = 0;
        std::size_t negative = 0;
        for (const auto& row : rows)
            for (const Cell& cell : row) {
                EXPECT_NE(cell.kind, "formula") << cell.text;
                if (cell.kind == "s") texts.insert(cell.text);
                if (cell.kind != "n") continue;
                ++numbers;
                if (cell.text.starts_with('-')) ++negative;
            }
        for (const std::string& text : shown.at(files[f]))
            EXPECT_EQ(texts.count(as_shown(text)), 1u) << as_shown(text);
        // Every file holds figures, and the comparison's differences are negative too.
        EXPECT_GT(numbers, 0u);
        if (files[f] == "compare") {
            EXPECT_GT(negative, 0u);
        }
    }

    // A record's columns: its offset and speed numbers, its sign of direction as the sign.
    const auto records = cells_of(testing_support::openpyxl_reading(workbooks[0]));
    std::set<std::string> signs;
    std::size_t record_numbers = 0;
    for (std::size_t r = 1; r < records.size(); ++r) {
        ASSERT_GE(records[r].size(), 4u);
        signs.insert(records[r][2].text);
        record_numbers += records[r][1].kind == "n" ? 1u : 0u;
        record_numbers += records[r][3].kind == "n" ? 1u : 0u;
    }
    EXPECT_EQ(record_numbers, 2 * (records.size() - 1));
    EXPECT_EQ(signs.count("+"), 1u);
    EXPECT_EQ(signs.count("-"), 1u);
}

QUARVO_ON_EACH_ENGINE(CsvFormulas);

}  // namespace
}  // namespace quarvo
