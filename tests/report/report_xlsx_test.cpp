// The report's workbook as its writer leaves it, read back by openpyxl: the vehicles of a batch
// too long for one sheet go on, in record order, on the sheets after it; and a workbook that
// cannot be put together leaves the older file at its path as it was.

#include "report/survey_documents/report_xlsx.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "database/data_source.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "report/survey/report_store.h"
#include "summary/summary.h"
#include "tests/database/database_test_support.h"
#include "tests/file_bytes.h"
#include "tests/workbook_reader.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::RecordingOperator;

class ReportWorkbook : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sign::DumpOptions options;
        options.seed = 3;
        options.records = 250;
        std::string dump = sign::generate_dump(options).value().text;
        mark_capture_end(dump);
        const SurveyHeader header = testing_support::completed_header(dump);
        RecordingOperator op;
        ASSERT_EQ(import_survey(header, dump, prepared().location(), op).status,
                  ImportStatus::Stored)
            << ::testing::PrintToString(op.told);
        auto loaded = load_survey_report(db().location(), "060901-A");
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        report_ = std::move(*loaded);
    }

    // The stored offsets in record order.
    std::vector<double> stored_offsets() {
        std::vector<double> offsets;
        for (const auto& row : db().rows("SELECT \"Offset\" FROM \"Veh_Data\" ORDER BY 1"))
            offsets.push_back(std::stod(*row[0]));
        return offsets;
    }

    SurveyReport report_;
};

TEST_P(ReportWorkbook, VehiclesGoOnOnTheNextSheetInRecordOrder) {
    QTemporaryDir folder;
    const QString path = folder.filePath("survey.xlsx");
    auto written = write_report_workbook(db().location(), report_, path, 100);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();

    const QJsonObject book = testing_support::openpyxl_reading(path);
    std::vector<QString> names;
    for (const QJsonValue& sheet : book["sheets"].toArray())
        names.push_back(sheet["name"].toString());
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<QString>(names.end() - 3, names.end()),
              (std::vector<QString>{"Vehicles", "Vehicles (2)", "Vehicles (3)"}));

    const std::vector<double> stored = stored_offsets();
    ASSERT_GT(stored.size(), 200u);
    ASSERT_LE(stored.size(), 300u);
    std::vector<double> offsets;
    const std::size_t rows_of[] = {100, 100, stored.size() - 200};
    for (std::size_t s = 0; s < 3; ++s) {
        const QJsonObject sheet = testing_support::sheet_named(book, names[names.size() - 3 + s]);
        SCOPED_TRACE(sheet["name"].toString().toStdString());
        const QJsonArray rows = sheet["rows"].toArray();
        ASSERT_EQ(static_cast<std::size_t>(rows.size()), rows_of[s] + 1);
        // Each sheet has the heading row of its own, frozen.
        EXPECT_EQ(rows[0].toArray()[0].toObject()["v"].toString(), "Date and time");
        EXPECT_EQ(sheet["frozen"].toString(), "A2");
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QJsonObject offset = rows[r].toArray()[1].toObject();
            ASSERT_EQ(offset["t"].toString(), "n");
            offsets.push_back(offset["v"].toDouble());
        }
    }
    EXPECT_EQ(offsets, stored);
}

TEST_P(ReportWorkbook, AWorkbookThatCannotBePutTogetherLeavesTheOlderFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("survey.xlsx");
    {
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("the older file");
    }
    // The workbook is put together in the temporary folder first; here that is a file.
    const QString not_a_folder = folder.filePath("not a folder");
    {
        QFile file(not_a_folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", not_a_folder.toLocal8Bit());
    auto written = write_report_workbook(db().location(), report_, path);
    tmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir);
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().startsWith("The file " + path + " cannot be written: "))
        << written.error().toStdString();
    EXPECT_TRUE(written.error().contains(not_a_folder)) << written.error().toStdString();
    EXPECT_EQ(testing_support::file_bytes(path.toStdString()), "the older file");

    // Then, with a temporary folder, the workbook takes its place whole.
    ASSERT_TRUE(write_report_workbook(db().location(), report_, path).ok());
    EXPECT_EQ(testing_support::file_bytes(path.toStdString()).substr(0, 2), "PK");
}

TEST_P(ReportWorkbook, ADatabaseThatCannotBeReadWritesNoFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("survey.xlsx");
    // The sheets of the figures are written before the vehicles are read, and then dropped.
    const DatabaseLocation nowhere = database_location(folder.filePath("none")).value();
    auto written = write_report_workbook(nowhere, report_, path);
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains("cannot be opened")) << written.error().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(ReportWorkbook, ABatchWithoutVehiclesHasEverySheetAndNoChart) {
    const std::string dump = testing_support::survey_dump("+++*");
    RecordingOperator op;
    ASSERT_EQ(import_survey(testing_support::completed_header(dump, "B"), dump, db().location(), op)
                  .status,
              ImportStatus::Stored)
        << ::testing::PrintToString(op.told);
    auto empty = load_survey_report(db().location(), "060901-B");
    ASSERT_TRUE(empty.ok()) << empty.error().message;
    ASSERT_TRUE(empty->nothing_to_report());
    QTemporaryDir folder;
    const QString path = folder.filePath("empty.xlsx");
    auto written = write_report_workbook(db().location(), *empty, path);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();

    const QJsonObject book = testing_support::openpyxl_reading(path);
    ASSERT_EQ(book["sheets"].toArray().size(), 13);
    EXPECT_TRUE(testing_support::sheet_named(book, "Charts")["charts"].toArray().isEmpty());
    for (const char* name : {"Speeds by hour", "Speed classes by hour", "15 minutes", "Days",
                             "Speed histogram", "Vehicles"})
        EXPECT_EQ(testing_support::sheet_named(book, name)["rows"].toArray().size(), 1) << name;
    const QJsonArray notes = testing_support::sheet_named(book, "Notes")["rows"].toArray();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[1].toArray()[0].toObject()["v"].toString(),
              "There is nothing to report: batch 060901-B has no vehicle records.");
}

QUARVO_ON_EACH_ENGINE(ReportWorkbook);

}  // namespace
}  // namespace quarvo
