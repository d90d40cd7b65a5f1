// The report window and the list of stored surveys, opened through the launcher the main window
// holds, on real SQLite files; the main window's download goes on while a report is read.

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <sys/mount.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_edit.h"
#include "database/survey_import.h"
#include "database/vehicle_rows.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "serial/mscomm.h"
#include "tests/event_loop.h"
#include "tests/file_bytes.h"
#ifndef _WIN32
#include "tests/serial/pty_pair.h"
#endif
#ifdef __linux__
#include "tests/scratch_nodes.h"
#endif
#include "tests/test_paths.h"
#include "tests/ui/window_fixture.h"
#include "tools/dump_generator.h"
#include "ui/controls/screen_fit.h"
#include "ui/controls/twips.h"
#include "ui/documents/compare_window.h"
#include "ui/documents/report_chart_widget.h"
#include "ui/documents/report_launcher.h"
#include "ui/documents/report_list.h"
#include "ui/documents/report_window.h"
#include "ui/documents/study_period_dialog.h"

namespace quarvo::testing {
namespace {

// Reports take their time on a loaded machine.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 20000) {
    return testing_support::wait_until(condition, timeout_ms);
}

// Whether the chart is drawn: ink on more than a hundredth of it. Its picture is kept for a person
// to look at.
::testing::AssertionResult drawn_on(QWidget* chart, const char* name) {
    const QImage shot = chart->grab().toImage();
    shot.save(QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS")) + "/report-" +
              name + ".png");
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) inked += qGray(shot.pixel(x, y)) < 160;
    if (inked > shot.width() * shot.height() / 100) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << ": " << inked << " inked pixels of " << shot.width() * shot.height();
}

struct Vehicle {
    const char* direction;
    std::optional<std::string> speed;
    const char* time;
    const char* date = "06/09/01";
    const char* offset = nullptr;  // its place in the batch when not given
};

class ReportWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qt_application();
        ASSERT_TRUE(folder.isValid());
        location = database_location(folder.filePath("data")).value();
        ASSERT_TRUE(prepare_database(location).ok());
        main_window = std::make_unique<QWidget>();
        launcher = new ReportLauncher(location, main_window.get());
    }
    void TearDown() override {
        // Every report still being read is done before its window goes.
        wait_until([&] { return launcher->pending() == 0; });
        main_window.reset();
    }

    // A Header row and the batch's vehicles, the offsets counting from 0 unless given.
    void store(const std::string& batch, const std::string& location_text,
               const std::vector<Vehicle>& vehicles, const std::string& start_date = "06/09/2001") {
        auto connection = Connection::open(location);
        ASSERT_TRUE(connection.ok());
        SurveyHeader header;
        header.Input_Location = location_text;
        header.Input_Batch_Date = start_date;
        header.Input_Start_Time = "08:30";
        header.Input_Posted_Speed = "35";
        header.Combo1 = "MPH";
        ASSERT_TRUE(store_header(*connection, header, batch).ok());
        ASSERT_TRUE(connection->begin().ok());
        VehicleRowWriter rows(*connection);
        for (std::size_t i = 0; i < vehicles.size(); ++i) {
            const std::string offset =
                vehicles[i].offset != nullptr ? vehicles[i].offset : std::to_string(i);
            const auto& speed = vehicles[i].speed;
            ASSERT_TRUE(rows.add({batch, offset, vehicles[i].direction,
                                  speed ? std::optional<std::string_view>(*speed) : std::nullopt,
                                  vehicles[i].time, vehicles[i].date})
                            .ok());
        }
        ASSERT_TRUE(rows.finish().ok());
        ASSERT_TRUE(connection->commit().ok());
    }

    static std::vector<Vehicle> worked_example() {
        const char* speeds[] = {"28", "30", "33", "35", "36", "40", "41", "45", "52", "63"};
        const char* directions[] = {"+", "+", "-", "+", "?", "+", "-", "+", "-", "+"};
        std::vector<Vehicle> vehicles;
        for (int i = 0; i < 10; ++i)
            vehicles.push_back({directions[i], speeds[i], i < 4 ? "08:30 AM" : "09:15 AM"});
        return vehicles;
    }

    // Opens the batch's report and waits for its window.
    ReportWindow* open(const std::string& batch) {
        QSignalSpy opened(launcher, &ReportLauncher::report_opened);
        launcher->open_report(batch);
        if (!wait_until([&] { return opened.count() == 1; })) return nullptr;
        return opened.at(0).at(0).value<ReportWindow*>();
    }

    // Answers the modal question the next step opens with `answer`, and keeps its text.
    static void answer_question(QMessageBox::StandardButton answer, QString* text) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, answer, text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            *text = box->text();
            poll->deleteLater();
            box->button(answer)->click();
        });
        poll->start(10);
    }

    long count(const QString& select) const {
        auto connection = Connection::open(location);
        EXPECT_TRUE(connection.ok());
        auto rows = open_dynaset(*connection, select);
        EXPECT_TRUE(rows.ok());
        return std::stol(rows->fields().at(0).Value.value_or("-1"));
    }

    static QString cell(QTableWidget* table, const QString& first_column, int column) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == first_column)
                return table->item(row, column)->text();
        return QStringLiteral("(no row %1)").arg(first_column);
    }

    QTemporaryDir folder;
    DatabaseLocation location;
    std::unique_ptr<QWidget> main_window;
    ReportLauncher* launcher = nullptr;
};

TEST_F(ReportWindowTest, TheReportOpensInAWindowOfItsOwnWithFiguresAndCharts) {
    store("060901-A", "Elm Rd", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->isWindow());
    EXPECT_FALSE(report->isModal());
    EXPECT_EQ(report->windowTitle(), "Survey Report - Batch 060901-A");

    auto* figures = report->findChild<QTableWidget*>("Figures");
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->horizontalHeaderItem(2)->text(), "+ approaching");
    EXPECT_EQ(cell(figures, "Vehicles", 1), "10");
    EXPECT_EQ(cell(figures, "85th percentile speed (mph)", 1), "52");
    EXPECT_EQ(cell(figures, "85th percentile speed (mph)", 2), "63");
    EXPECT_EQ(cell(figures, "Over the posted limit of 35 mph", 1), "6 (60.0 %)");
    EXPECT_EQ(cell(figures, "Busiest clock hour", 1), "06/09/2001 09:00 AM");
    auto* hourly = report->findChild<QTableWidget*>("HourlyVolume");
    ASSERT_NE(hourly, nullptr);
    EXPECT_EQ(hourly->rowCount(), 2);
    EXPECT_EQ(cell(hourly, "06/09/2001 08:00 AM", 1), "4");
    EXPECT_NE(report->findChild<QLabel*>("Notes")->text().indexOf("nearest rank"), -1);
    // No summary was run for this batch, and the report says so.
    EXPECT_EQ(report->findChild<QLabel*>("StoredSummary")->text(),
              "No survey summary is stored for this batch.");

    for (const char* chart : {"Histogram", "HourlyChart"}) {
        QWidget* widget = report->findChild<QWidget*>(chart);
        ASSERT_NE(widget, nullptr) << chart;
        EXPECT_TRUE(drawn_on(widget, chart));
    }
}

// The fourth record's offset garbled from 3000 into 300000000: the 9.5 years without a vehicle are
// one row of each table and one place of the chart, and the window says so above everything.
TEST_F(ReportWindowTest, DaysWithoutAVehicleAreOneRowAndTheClockIsToldAboveAll) {
    store("060901-A", "Elm Rd",
          {{"+", "35", "08:30 AM", "06/09/01", "0"},
           {"-", "41", "08:40 AM", "06/09/01", "600"},
           {"+", "29", "08:50 AM", "06/09/01", "1200"},
           {"?", "33", "01:50 PM", "12/11/10", "300000000"},
           {"+", "38", "09:30 AM", "06/09/01", "3600"},
           {"+", "52", "09:40 AM", "06/09/01", "4200"}});
    // One day without a vehicle is a day of the day table as any other; its quiet hours, with
    // those around it, are one row of the hour tables.
    store(
        "060901-B", "Elm Rd",
        {{"+", "35", "08:30 AM", "06/09/01", "0"}, {"+", "41", "09:00 AM", "06/11/01", "174600"}});

    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    auto* clock = report->findChild<QLabel*>("ClockNote");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isVisible());
    for (const char* words : {"The survey's clock runs over 3473 days",
                              "no vehicle passes from 06/10/2001 to 12/10/2010",
                              "from 4200 to 300000000 seconds at record 6 in record order"})
        EXPECT_TRUE(clock->text().contains(words)) << words;
    const QString gap = "06/10/2001 to 12/10/2010";
    const QString remark = "no vehicle from 06/10/2001 to 12/10/2010 (3471 days)";
    auto* days = report->findChild<QTableWidget*>("Days");
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->rowCount(), 3);
    EXPECT_EQ(cell(days, gap, 1), "0");
    EXPECT_EQ(cell(days, gap, 5), remark);
    // 8 AM to 11 PM on the first day, a row for the gap, midnight to 1 PM on the last.
    auto* hourly = report->findChild<QTableWidget*>("HourlyVolume");
    ASSERT_NE(hourly, nullptr);
    EXPECT_EQ(hourly->rowCount(), 16 + 1 + 14);
    EXPECT_EQ(cell(hourly, gap, 5), remark);
    auto* speeds = report->findChild<QTableWidget*>("HourlySpeeds");
    ASSERT_NE(speeds, nullptr);
    EXPECT_EQ(speeds->rowCount(), 16 + 1 + 14);
    EXPECT_EQ(cell(speeds, gap, speeds->columnCount() - 1), remark);
    EXPECT_EQ(cell(report->findChild<QTableWidget*>("Figures"), "Vehicles", 1), "6");
    QWidget* chart = report->findChild<QWidget*>("DailyChart");
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(drawn_on(chart, "DailyChart-gap"));
    // Told once, above the tabs, not again among the notes.
    EXPECT_FALSE(report->findChild<QLabel*>("Notes")->text().contains("clock runs"));
    const QString shots = QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS"));
    report->grab().save(shots + "/report-garbled-offset.png");
    auto* tabs = report->findChild<QTabWidget*>("ReportTabs");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        tabs->grab().save(shots + QStringLiteral("/report-garbled-offset-tab%1.png").arg(tab));
    }

    ReportWindow* one_day = open("060901-B");
    ASSERT_NE(one_day, nullptr);
    auto* quiet = one_day->findChild<QLabel*>("ClockNote");
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(quiet->text().contains(
        "no vehicle passes from 06/09/2001 09:00 AM to 06/11/2001 08:59 AM"));
    auto* listed = one_day->findChild<QTableWidget*>("Days");
    EXPECT_EQ(listed->rowCount(), 3);
    EXPECT_EQ(cell(listed, "Sun 06/10/2001", 1), "0");
    EXPECT_EQ(cell(listed, "Sun 06/10/2001", 5), "in a run without a vehicle: no complete day");
    auto* hours = one_day->findChild<QTableWidget*>("HourlyVolume");
    EXPECT_EQ(hours->rowCount(), 1 + 1 + 1);
    EXPECT_EQ(cell(hours, "06/09/2001 09:00 AM to 06/11/2001 08:59 AM", 5),
              "no vehicle from 06/09/2001 09:00 AM to 06/11/2001 08:59 AM (48 hours)");
}

TEST_F(ReportWindowTest, ABatchNotStoredIsToldWithoutBlocking) {
    QSignalSpy failed(launcher, &ReportLauncher::report_failed);
    launcher->open_report("060901-Z");
    ASSERT_TRUE(wait_until([&] { return failed.count() == 1; }));
    EXPECT_EQ(failed.at(0).at(0).toString(),
              "Batch 060901-Z is not stored in the survey database.");
    auto* box = main_window->findChild<QMessageBox*>("ReportMessage");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->text(), "Batch 060901-Z is not stored in the survey database.");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ReportWindowTest, AnEmptyBatchOpensAReportThatSaysThereIsNothingToReport) {
    store("060901-E", "Elm Rd", {});
    ReportWindow* report = open("060901-E");
    ASSERT_NE(report, nullptr);
    auto* nothing = report->findChild<QLabel*>("NothingToReport");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->text(),
              "There is nothing to report: batch 060901-E has no vehicle records.");
    EXPECT_EQ(report->findChild<QTableWidget*>("Figures"), nullptr);
}

TEST_F(ReportWindowTest, TheWindowSavesThePdfAndBothCsvFiles) {
    store("060901-A", "Oak St, \"north\"", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    QSignalSpy saved(report, &ReportWindow::saved);
    const QString pdf = folder.filePath("report.pdf");
    report->save_pdf(pdf);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.at(0).at(0).toBool()) << saved.at(0).at(1).toString().toStdString();

    const QString csv = folder.filePath("report.csv");
    report->save_csv(csv);
    ASSERT_TRUE(wait_until([&] { return saved.count() == 2; }));
    EXPECT_TRUE(saved.at(1).at(0).toBool()) << saved.at(1).at(1).toString().toStdString();
    EXPECT_EQ(saved.at(1).at(1).toString(),
              QStringLiteral("10 vehicle records are saved as %1 and the figures as %2.")
                  .arg(csv, folder.filePath("report-figures.csv")));
    EXPECT_TRUE(QFile::exists(folder.filePath("report-figures.csv")));
    EXPECT_EQ(report->findChild<QLabel*>("ReportStatus")->text(), saved.at(1).at(1).toString());
}

TEST_F(ReportWindowTest, TheWindowSavesTheWorkbookAndOffersToOpenIt) {
    store("060901-A", "Elm Rd", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    auto* button = report->findChild<QPushButton*>("SaveWorkbook");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Save &Workbook...");
    std::vector<QUrl> opened;
    report->set_opener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QSignalSpy saved(report, &ReportWindow::saved);
    const QString path = folder.filePath("report.xlsx");
    // Written off the window's thread, as it reads the vehicle records.
    report->save_workbook(path);
    ASSERT_TRUE(wait_until([&] { return saved.count() == 1; }));
    EXPECT_TRUE(saved.at(0).at(0).toBool()) << saved.at(0).at(1).toString().toStdString();
    EXPECT_EQ(saved.at(0).at(1).toString(), "The workbook is saved as " + path + ".");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(testing_support::file_bytes(path.toStdString()).substr(0, 2), "PK");
    QMessageBox* box = nullptr;
    for (QMessageBox* b : report->findChildren<QMessageBox*>("OpenSaved"))
        if (b->isVisible()) box = b;
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* choice : box->buttons())
        if (choice->text() == "Open &Workbook") choice->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(path));

    // A folder that is not there: told, and the button ready again.
    report->save_workbook(folder.filePath("none/report.xlsx"));
    ASSERT_TRUE(wait_until([&] { return saved.count() == 2; }));
    EXPECT_FALSE(saved.at(1).at(0).toBool());
    EXPECT_TRUE(saved.at(1).at(1).toString().startsWith(
        "The file " + folder.filePath("none/report.xlsx") + " cannot be written: "))
        << saved.at(1).at(1).toString().toStdString();
    EXPECT_TRUE(button->isEnabled());
}

#ifdef __linux__
// "Save PDF..." and "Save CSV..." into a pipe or a device write into it, or say why not; the node
// stays. The device comes last: making one needs root.
TEST_F(ReportWindowTest, SavingIntoAPipeOrADeviceWritesIntoItAndNeverReplacesIt) {
    using testing_support::Node;
    store("060901-A", "Elm Rd", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    QSignalSpy saved(report, &ReportWindow::saved);
    const QString pipe = folder.filePath("pipe");
    ASSERT_FALSE(testing_support::make_node(pipe.toStdString(), Node::Pipe));
    {
        testing_support::PipeReader reader(pipe.toStdString());
        reader.start();
        report->save_pdf(pipe);
        ASSERT_EQ(saved.count(), 1);
        EXPECT_TRUE(saved.at(0).at(0).toBool()) << saved.at(0).at(1).toString().toStdString();
        EXPECT_EQ(reader.bytes().substr(0, 5), "%PDF-");
    }
    // The figures of "Save CSV..." go to a file beside the records, which a pipe has not.
    report->save_csv(pipe);
    ASSERT_TRUE(wait_until([&] { return saved.count() == 2; }));
    EXPECT_FALSE(saved.at(1).at(0).toBool());
    EXPECT_EQ(saved.at(1).at(1).toString(),
              pipe +
                  " is not a file: the vehicle records go there and their figures beside them, "
                  "as " +
                  pipe + "-figures. Give the path of a file.");
    EXPECT_FALSE(QFile::exists(pipe + "-figures"));
    EXPECT_TRUE(testing_support::is_node(pipe.toStdString(), Node::Pipe));

    const QString full = folder.filePath("full");
    if (const auto cannot = testing_support::make_node(full.toStdString(), Node::FullDevice))
        GTEST_SKIP() << *cannot;
    report->save_pdf(full);
    ASSERT_EQ(saved.count(), 3);
    EXPECT_FALSE(saved.at(2).at(0).toBool());
    EXPECT_EQ(saved.at(2).at(1).toString(),
              "The report cannot be written to " + full + ": No space left on device");
    EXPECT_TRUE(testing_support::is_node(full.toStdString(), Node::FullDevice));
}
#endif

TEST_F(ReportWindowTest, TheListShowsTheStoredSurveysAndOpensTheChosenReport) {
    store("060901-A", "Elm Rd", worked_example());
    store("060901-B", "Oak St, \"north\"", {{"+", "30", "08:30 AM"}});
    launcher->open_survey_list();
    auto* list = main_window->findChild<ReportList*>("SurveyReports");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 2; }));
    EXPECT_TRUE(list->isVisible());
    auto* table = list->findChild<QTableWidget*>("Surveys");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Batch Number");
    EXPECT_EQ(cell(table, "060901-B", 2), "Oak St, \"north\"");
    EXPECT_EQ(cell(table, "060901-A", 3), "10");
    EXPECT_EQ(cell(table, "060901-A", 1), "06/09/2001");

    QSignalSpy opened(launcher, &ReportLauncher::report_opened);
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == "060901-B") table->selectRow(row);
    list->findChild<QPushButton*>("OpenReport")->click();
    ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }));
    EXPECT_EQ(opened.at(0).at(0).value<ReportWindow*>()->report().batch, "060901-B");
    // A second call shows the same list again rather than another one.
    launcher->open_survey_list();
    EXPECT_EQ(main_window->findChildren<ReportList*>().size(), 1);
}

TEST_F(ReportWindowTest, DeleteSurveyAsksNamingTheSurveyAndOnYesRemovesItsRows) {
    store("060901-A", "Elm Rd", worked_example());
    store("060901-a", "Oak St", {{"+", "30", "08:30 AM"}});
    launcher->open_survey_list();
    auto* list = main_window->findChild<ReportList*>("SurveyReports");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 2; }));
    auto* table = list->findChild<QTableWidget*>("Surveys");
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == "060901-A") table->selectRow(row);
    auto* delete_button = list->findChild<QPushButton*>("DeleteSurvey");
    ASSERT_NE(delete_button, nullptr);
    EXPECT_EQ(delete_button->text(), "&Delete Survey...");

    QSignalSpy deleted(list, &ReportList::deleted);
    QString asked;
    answer_question(QMessageBox::No, &asked);
    delete_button->click();
    EXPECT_EQ(asked,
              "Delete batch 060901-A (06/09/2001, Elm Rd, 10 vehicles)? Its header, vehicle "
              "records, summary and raw dump are removed from the survey database for good.");
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM \"Header\""), 2);

    answer_question(QMessageBox::Yes, &asked);
    delete_button->click();
    ASSERT_TRUE(wait_until([&] { return deleted.count() == 1; }));
    EXPECT_TRUE(deleted.at(0).at(0).toBool());
    // Only the batch spelled exactly so: its letter-case twin stays.
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 1; }));
    EXPECT_EQ(list->surveys()[0].batch, "060901-a");
    EXPECT_EQ(list->findChild<QLabel*>("SurveysStatus")->text(),
              "Batch 060901-A deleted: 1 header, 10 vehicle rows, 0 summary rows. 1 stored "
              "survey");
    EXPECT_EQ(count("SELECT count(*) FROM \"Veh_Data\" WHERE \"Batch_Number\" = '060901-A'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM \"Veh_Data\""), 1);
    EXPECT_EQ(count("SELECT count(*) FROM \"Radar\""), 1);
    list->grab().save(QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS")) +
                      "/survey-list-after-delete.png");
}

TEST_F(ReportWindowTest, TheListStaysWithinItsScreenAfterADeletion) {
    // Batch numbers as long as the header takes them make the longest deletion message.
    const std::string batch(20, '7');
    store(batch, "Elm Rd", worked_example());
    store("060901-B", "Oak St", worked_example());
    launcher->open_survey_list();
    auto* list = main_window->findChild<ReportList*>("SurveyReports");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 2; }));
    auto* table = list->findChild<QTableWidget*>("Surveys");
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == QString::fromStdString(batch)) table->selectRow(row);
    QSignalSpy deleted(list, &ReportList::deleted);
    QString asked;
    answer_question(QMessageBox::Yes, &asked);
    list->findChild<QPushButton*>("DeleteSurvey")->click();
    ASSERT_TRUE(wait_until([&] { return deleted.count() == 1 && list->surveys().size() == 1; }));
    QCoreApplication::processEvents();

    auto* status = list->findChild<QLabel*>("SurveysStatus");
    EXPECT_EQ(status->text(), "Batch " + QString::fromStdString(batch) +
                                  " deleted: 1 header, 10 vehicle rows, 0 summary rows. 1 stored "
                                  "survey");
    // The offscreen screen is 800 x 600, smaller than the 1024 x 768 the list must fit.
    const QRect available = list->screen()->availableGeometry();
    EXPECT_LE(available.width(), 1024);
    EXPECT_LE(list->minimumSizeHint().width(), available.width());
    EXPECT_LE(list->frameGeometry().width(), available.width());
    for (const char* name : {"RefreshSurveys", "CloseSurveys", "OpenReport"}) {
        auto* button = list->findChild<QPushButton*>(name);
        const QRect where(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(available.contains(where)) << name;
    }
    // The whole message is there to read.
    EXPECT_TRUE(status->wordWrap());
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
}

TEST_F(ReportWindowTest, EscClosesTheListTheReportAndTheComparison) {
    store("060901-A", "Elm Rd", worked_example(), "06/09/2001");
    store("061601-A", "Elm Rd", worked_example(), "06/16/2001");
    launcher->open_survey_list();
    auto* list = main_window->findChild<ReportList*>("SurveyReports");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 2; }));
    auto* table = list->findChild<QTableWidget*>("Surveys");
    table->setFocus();
    EXPECT_TRUE(closed_by_escape(list));

    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    // From a control inside the window, as the operator would.
    report->findChild<QTabWidget*>("ReportTabs")->setFocus();
    EXPECT_TRUE(closed_by_escape(report));

    QSignalSpy compared(launcher, &ReportLauncher::comparison_opened);
    launcher->open_comparison("060901-A", "061601-A");
    ASSERT_TRUE(wait_until([&] { return compared.count() == 1; }));
    EXPECT_TRUE(closed_by_escape(compared.at(0).at(0).value<CompareWindow*>()));
}

// The report, the comparison and the history share one frame: below the content, the status
// line, the window's own buttons, "Study Period...", a "Save ..." button for each kind of file it
// saves and "Close", in that order; Tab goes through the buttons in the order they stand.
TEST_F(ReportWindowTest, TheReportComparisonAndHistoryShareOneFrameAndTabFollowsItsRow) {
    store("060901-A", "Elm Rd", worked_example());
    store("061601-A", "Elm Rd", worked_example(), "06/16/2001");
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    QSignalSpy compared(launcher, &ReportLauncher::comparison_opened);
    launcher->open_comparison("060901-A", "061601-A");
    ASSERT_TRUE(wait_until([&] { return compared.count() == 1; }));
    QSignalSpy histories(launcher, &ReportLauncher::history_opened);
    launcher->open_chosen_history({"060901-A", "061601-A"});
    ASSERT_TRUE(wait_until([&] { return histories.count() == 1; }));
    struct Frame {
        QWidget* window;
        QStringList row;       // the object names, left to right
        QStringList captions;  // the buttons'
    };
    const QStringList saves{"SavePdf", "SaveCsv", "SaveWorkbook"};
    const QStringList save_captions{"Save &PDF...", "Save CS&V...", "Save &Workbook..."};
    const Frame frames[] = {
        {report,
         QStringList{"ReportStatus", "ComputeSummary", "StudyPeriodButton"} + saves +
             QStringList{"SaveRawDump", "CloseReport"},
         QStringList{"Compute &Summary", "Stud&y Period..."} + save_captions +
             QStringList{"Save &Raw Dump...", "&Close"}},
        {compared.at(0).at(0).value<CompareWindow*>(),
         QStringList{"ComparisonStatus", "StudyPeriodButton"} + saves +
             QStringList{"CloseComparison"},
         QStringList{"Stud&y Period..."} + save_captions + QStringList{"&Close"}},
        {histories.at(0).at(0).value<QWidget*>(),
         QStringList{"HistoryStatus", "StudyPeriodButton"} + saves + QStringList{"CloseHistory"},
         QStringList{"Stud&y Period..."} + save_captions + QStringList{"&Close"}},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.window->objectName().toStdString());
        auto* layout = qobject_cast<QBoxLayout*>(frame.window->layout());
        ASSERT_NE(layout, nullptr);
        QLayout* row = layout->itemAt(layout->count() - 1)->layout();
        ASSERT_NE(row, nullptr);
        QStringList names;
        QStringList captions;
        std::vector<QPushButton*> buttons;
        for (int i = 0; i < row->count(); ++i) {
            QWidget* widget = row->itemAt(i)->widget();
            ASSERT_NE(widget, nullptr);
            names << widget->objectName();
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                captions << button->text();
                if (button->isVisible()) buttons.push_back(button);
            }
        }
        EXPECT_EQ(names, frame.row);
        EXPECT_EQ(captions, frame.captions);
        ASSERT_FALSE(buttons.empty());
        // Tab stops at a shown and enabled control that takes focus by Tab; none of the content
        // stands between two buttons of the row.
        auto stops = [&](QWidget* widget) {
            return (widget->focusPolicy() & Qt::TabFocus) != 0 &&
                   widget->isVisibleTo(frame.window) && widget->isEnabled();
        };
        for (std::size_t i = 1; i < buttons.size(); ++i) {
            QWidget* next = buttons[i - 1]->nextInFocusChain();
            while (next != buttons[i] && !stops(next)) next = next->nextInFocusChain();
            EXPECT_EQ(next, buttons[i]) << "after " << buttons[i - 1]->objectName().toStdString()
                                        << " comes " << next->objectName().toStdString();
        }
    }
}

TEST_F(ReportWindowTest, ComputeSummaryStoresTheMissingSummaryAndTheReportShowsIt) {
    store("060901-A", "Elm Rd", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->findChild<QLabel*>("Notes")->text().indexOf("No survey summary"), -1);
    auto* compute = report->findChild<QPushButton*>("ComputeSummary");
    ASSERT_NE(compute, nullptr);
    EXPECT_EQ(compute->text(), "Compute &Summary");
    EXPECT_TRUE(compute->isVisible());

    QSignalSpy computed(report, &ReportWindow::summary_computed);
    compute->click();
    ASSERT_TRUE(wait_until([&] { return computed.count() == 1; }));
    EXPECT_TRUE(computed.at(0).at(0).toBool());
    auto* stored = report->findChild<QTableWidget*>("StoredSummary");
    ASSERT_NE(stored, nullptr);
    // Each field's caption, its column and its value as stored.
    EXPECT_EQ(cell(stored, "All vehicles", 1), "Total_Vehicles");
    EXPECT_EQ(cell(stored, "All vehicles", 2), "10");
    EXPECT_EQ(cell(stored, "Average speed", 2), "40.3");
    EXPECT_EQ(cell(stored, "Start time", 2), "08:30 AM");
    EXPECT_EQ(report->findChild<QLabel*>("Notes")->text().indexOf("No survey summary"), -1);
    EXPECT_TRUE(report->report().stored_summary.has_value());
    EXPECT_FALSE(compute->isVisible());
    EXPECT_EQ(report->findChild<QLabel*>("ReportStatus")->text(),
              "The summary of batch 060901-A is stored.");
    EXPECT_EQ(count("SELECT count(*) FROM \"Summary\""), 1);
    report->grab().save(QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS")) +
                        "/report-summary-computed.png");
}

TEST_F(ReportWindowTest, ASummaryThatRefusesTheStoredHeaderIsToldAndStoresNothing) {
    store("060901-A", "Elm Rd", worked_example());
    {
        auto connection = Connection::open(location);
        ASSERT_TRUE(connection.ok());
        ASSERT_TRUE(
            connection->execute("UPDATE \"Header\" SET \"Violation_Alert\" = '99999999999'").ok());
    }
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    QSignalSpy computed(report, &ReportWindow::summary_computed);
    report->findChild<QPushButton*>("ComputeSummary")->click();
    ASSERT_TRUE(wait_until([&] { return computed.count() == 1; }));
    EXPECT_FALSE(computed.at(0).at(0).toBool());
    auto* box = report->findChild<QMessageBox*>("ReportMessage");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(),
              "The posted speed limit \"99999999999\" is too large to compare the speeds with. "
              "The summary of batch 060901-A was not stored.");
    EXPECT_TRUE(report->findChild<QPushButton*>("ComputeSummary")->isVisible());
    EXPECT_NE(report->findChild<QLabel*>("StoredSummary"), nullptr);
    EXPECT_EQ(count("SELECT count(*) FROM \"Summary\""), 0);
}

// A pseudo-terminal stands for the sign's cable.
#ifndef _WIN32
TEST_F(ReportWindowTest, ReceivedCharactersKeepArrivingWhileALargeReportIsRead) {
    std::vector<Vehicle> vehicles(300000, Vehicle{"+", "41", "08:30 AM"});
    store("060901-L", "Elm Rd", vehicles);
    PtyPair line;
    WindowOptions options;
    options.data_dir = folder.filePath("data");
    options.port1 = line.device();
    RecordingOperator op;
    Download window(options, op);
    window.start_download();
    ASSERT_TRUE(window.serial_port().PortOpen());
    ReportLauncher reports(location, &window);

    // The characters are waiting at the port when the report starts; they must be taken in while
    // it is read, not after.
    ASSERT_TRUE(line.write("first characters of the dump"));
    QSignalSpy opened(&reports, &ReportLauncher::report_opened);
    std::optional<std::size_t> received_when_shown;
    QObject::connect(&reports, &ReportLauncher::report_opened,
                     [&] { received_when_shown = window.capture_buffer().size(); });
    reports.open_report("060901-L");
    EXPECT_EQ(reports.pending(), 1);
    ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }, 60000));
    ASSERT_TRUE(received_when_shown.has_value());
    EXPECT_EQ(*received_when_shown, std::string("first characters of the dump").size());
    EXPECT_EQ(
        opened.at(0).at(0).value<ReportWindow*>()->report().group(ReportDirection::All).vehicles,
        300000u);
}
#endif

TEST_F(ReportWindowTest, TheMainWindowOpensTheListAndTheReportOfEachImport) {
    WindowOptions options;
    options.data_dir = folder.filePath("data");
    RecordingOperator op;
    Download window(options, op);
    window.load();

    auto* reports = window.findChild<QPushButton*>("Reports");
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->text(), "Survey Reports...");
    EXPECT_EQ(reports->geometry(), to_pixels({7560, 7320, 1935, 315}));
    // Beside "Close", over nothing else the window ever shows.
    for (QWidget* other :
         reports->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == reports) continue;
        EXPECT_FALSE(other->geometry().intersects(reports->geometry()))
            << other->objectName().toStdString();
    }

    reports->click();
    auto* list = window.findChild<ReportList*>("SurveyReports");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_until([&] {
        return list->findChild<QLabel*>("SurveysStatus")->text() == "No survey is stored yet.";
    }));

    // "Process Data To Database >>" stores the survey, its summary, and opens its report.
    sign::DumpOptions dump;
    dump.records = 50;
    write_file(window.survey_log_path(), sign::generate_dump(dump).value().text);
    window.reload_survey_log();
    window.findChild<QLineEdit*>("Input_Location")->setText("Elm Rd");
    window.findChild<QComboBox*>("Input_Direction")->setEditText("North");
    window.findChild<QComboBox*>("Input_Zone")->setEditText("School");
    QSignalSpy opened(window.report_launcher(), &ReportLauncher::report_opened);
    window.findChild<QPushButton*>("Command2")->click();
    ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }));
    ReportWindow* report = opened.at(0).at(0).value<ReportWindow*>();
    EXPECT_EQ(report->report().batch, "060901-A");
    EXPECT_TRUE(report->report().stored_summary.has_value());
    EXPECT_FALSE(report->findChild<QPushButton*>("ComputeSummary")->isVisible());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(
        op.messages[0],
        std::to_string(report->report().group(ReportDirection::All).vehicles) + " records added");

    list->reload();
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 1; }));
    EXPECT_EQ(list->surveys()[0].location, "Elm Rd");
}

// The effective user for as long as the object lives; the process's own again after. Reads of a
// folder without write permission are tried as a user to whom it is one: root writes anywhere.
class EffectiveUser {
  public:
    // The group too: the files' group would otherwise still be the process's own.
    EffectiveUser(uid_t user, gid_t group) : user_(::geteuid()), group_(::getegid()) {
        ok_ = ::setegid(group) == 0 && ::seteuid(user) == 0;
    }
    EffectiveUser(const EffectiveUser&) = delete;
    EffectiveUser& operator=(const EffectiveUser&) = delete;
    ~EffectiveUser() {
        if (::seteuid(user_) != 0 || ::setegid(group_) != 0) std::abort();
    }
    bool ok() const { return ok_; }

  private:
    uid_t user_;
    gid_t group_;
    bool ok_ = false;
};

// `folder` seen read-only at `at` for as long as the object lives, whatever the test does
// meanwhile.
class ReadOnlyBind {
  public:
    ReadOnlyBind(const QString& folder, const QString& at) : at_(at.toStdString()) {
        QDir().mkpath(at);
        mounted_ =
            ::mount(folder.toStdString().c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) == 0;
        read_only_ = mounted_ && ::mount(nullptr, at_.c_str(), nullptr,
                                         MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;
    ~ReadOnlyBind() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool read_only() const { return read_only_; }

  private:
    std::string at_;
    bool mounted_ = false;
    bool read_only_ = false;
};

// The window on a data folder that cannot be written: a read-only mount, or a folder without
// write permission for its user. The first start says the database is read-only; "Survey
// Reports..." lists the stored surveys and opens their reports; storing a survey refuses.
TEST_F(ReportWindowTest, OnAFolderThatCannotBeWrittenTheListAndReportsReadAndTheImportRefuses) {
    store("060901-A", "Elm Rd", worked_example());
    store("060901-B", "Oak St", {{"+", "30", "08:30 AM"}});
    sign::DumpOptions dump;
    dump.records = 50;
    write_file(folder.filePath("data/radar.log").toStdString(),
               sign::generate_dump(dump).value().text);
    // Others may reach the data folder, as its reader may be another user.
    QFile::setPermissions(folder.path(),
                          QFile::permissions(folder.path()) | QFile::ReadOther | QFile::ExeOther);
    const bool root = ::geteuid() == 0;
    for (const bool mounted : {true, false}) {
        SCOPED_TRACE(mounted ? "a read-only mount" : "a folder without write permission");
        QString data_dir = folder.filePath("data");
        std::optional<ReadOnlyBind> mount;
        if (mounted) {
            if (!root) {
                std::cout << "[ skipped  ] a read-only mount needs root\n";
                continue;
            }
            data_dir = folder.filePath("read-only");
            mount.emplace(location.data_dir, data_dir);
            ASSERT_TRUE(mount->read_only());
        } else {
            QFile::setPermissions(location.file, QFile::ReadOwner | QFile::ReadOther);
            QFile::setPermissions(
                data_dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        }
        std::optional<EffectiveUser> reader;
        if (!mounted && root) {
            reader.emplace(65534, 65534);  // nobody, nogroup
            ASSERT_TRUE(reader->ok());
        }
        const std::string read_only = "The survey database " + data_dir.toStdString() +
                                      "/quarvo.db is read-only, so nothing can be stored in it";
        {
            WindowOptions options;
            options.data_dir = data_dir;
            RecordingOperator op;
            Download window(options, op);
            window.load();
            ASSERT_EQ(op.messages.size(), 1u);
            EXPECT_EQ(op.messages[0].rfind(read_only, 0), 0u) << op.messages[0];

            window.findChild<QPushButton*>("Reports")->click();
            auto* list = window.findChild<ReportList*>("SurveyReports");
            ASSERT_NE(list, nullptr);
            const auto told = [&] {
                auto* box = list->findChild<QMessageBox*>("ReportMessage");
                return box != nullptr ? box->text().toStdString() : std::string();
            };
            ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 2; })) << told();
            auto* table = list->findChild<QTableWidget*>("Surveys");
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 0)->text() == "060901-A") table->selectRow(row);
            QSignalSpy opened(window.report_launcher(), &ReportLauncher::report_opened);
            list->findChild<QPushButton*>("OpenReport")->click();
            ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }));
            ReportWindow* report = opened.at(0).at(0).value<ReportWindow*>();
            EXPECT_EQ(report->report().group(ReportDirection::All).vehicles, 10u);

            window.reload_survey_log();
            window.findChild<QLineEdit*>("Input_Location")->setText("Elm Rd");
            window.findChild<QComboBox*>("Input_Direction")->setEditText("North");
            window.findChild<QComboBox*>("Input_Zone")->setEditText("School");
            op.messages.clear();
            window.findChild<QPushButton*>("Command2")->click();
            ASSERT_EQ(op.messages.size(), 1u);
            EXPECT_EQ(op.messages[0].rfind(read_only, 0), 0u) << op.messages[0];
            EXPECT_TRUE(op.messages[0].ends_with(" Nothing of this survey was stored."))
                << op.messages[0];
            wait_until([&] { return window.report_launcher()->pending() == 0; });
        }
        reader.reset();
        mount.reset();
        QFile::setPermissions(location.data_dir,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(location.file, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(count("SELECT count(*) FROM \"Header\""), 2);
    }
}

TEST(ReportWindowSize, FromTheScreensAvailableArea) {
    struct Case {
        const char* name;
        QRect available;
        QSize minimum;
        QSize size;
    };
    const Case cases[] = {
        // Nine tenths of a small screen, the preferred size on a large one.
        {"1024 x 768", {0, 0, 1024, 768}, {600, 400}, {921, 691}},
        {"1920 x 1080 less a panel", {0, 32, 1920, 1048}, {600, 400}, {1500, 920}},
        {"the minimum before the tenth", {0, 0, 800, 600}, {760, 560}, {760, 560}},
        {"never beyond the screen", {0, 0, 640, 480}, {760, 560}, {640, 480}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitted_size({1500, 920}, c.minimum, c.available), c.size) << c.name;
}

TEST(ReportBesideTheWindow, TakesTheFirstSideWithRoomOrNone) {
    struct Case {
        const char* name;
        QRect available;
        QRect other;  // the main window's frame
        std::optional<QRect> placed;
    };
    const QSize wanted(921, 691);
    const QSize minimum(560, 400);
    const QMargins frame(1, 25, 1, 1);
    const Case cases[] = {
        // The window centred on 1024 x 768 leaves no side room for the report: it goes behind.
        {"1024 x 768, centred", {0, 0, 1024, 768}, {155, 110, 714, 547}, std::nullopt},
        {"1920 x 1080 less a panel, centred: narrowed to the room on the right",
         {0, 32, 1920, 1048},
         {603, 298, 714, 547},
         QRect(1326, 323, 593, 691)},
        {"at the left edge: the report as wanted, level with it",
         {0, 0, 1920, 1080},
         {0, 0, 714, 547},
         QRect(723, 25, 921, 691)},
        {"at the right edge: on its left",
         {0, 0, 1920, 1080},
         {1206, 0, 714, 547},
         QRect(276, 25, 921, 691)},
        {"at the top of a tall screen: below it",
         {0, 0, 1400, 1400},
         {343, 0, 714, 547},
         QRect(344, 580, 921, 691)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> placed =
            place_beside(c.other, wanted, minimum, c.available, frame);
        EXPECT_EQ(placed, c.placed);
        if (!placed) continue;
        const QRect outer = placed->marginsAdded(frame);
        EXPECT_TRUE(c.available.contains(outer));
        EXPECT_FALSE(outer.intersects(c.other));
    }
}

TEST_F(ReportWindowTest, TheReportAfterAnImportLeavesTheMainWindowsButtonsInReach) {
    WindowOptions options;
    options.data_dir = folder.filePath("data");
    RecordingOperator op;
    Download window(options, op);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    sign::DumpOptions dump;
    dump.records = 50;
    write_file(window.survey_log_path(), sign::generate_dump(dump).value().text);
    window.reload_survey_log();
    window.findChild<QLineEdit*>("Input_Location")->setText("Elm Rd");
    window.findChild<QComboBox*>("Input_Direction")->setEditText("North");
    window.findChild<QComboBox*>("Input_Zone")->setEditText("School");
    QSignalSpy opened(window.report_launcher(), &ReportLauncher::report_opened);
    window.findChild<QPushButton*>("Command2")->click();
    ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }));
    auto* report = opened.at(0).at(0).value<ReportWindow*>();
    EXPECT_TRUE(report->isVisible());

    // The offscreen screen, 800 x 600, has no room beside the window for the report, which
    // therefore goes behind it: the window stays the active one, above the report.
    const QRect covered = report->frameGeometry();
    const bool behind = QApplication::activeWindow() == &window && !report->isActiveWindow();
    EXPECT_TRUE(behind);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        const QRect where(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(behind || !covered.intersects(where)) << button->objectName().toStdString();
    }
    EXPECT_EQ(op.messages.size(), 1u);
}

TEST_F(ReportWindowTest, EveryButtonStaysReachableInASmallWindowWhateverTheLocation) {
    std::string long_location;
    while (long_location.size() < 3000) long_location += "Elm Road north of the school, ";
    store("060901-A", "Elm Rd", worked_example());
    store("060901-B", long_location, worked_example());
    for (const char* batch : {"060901-A", "060901-B"}) {
        SCOPED_TRACE(batch);
        ReportWindow* report = open(batch);
        ASSERT_NE(report, nullptr);
        // Room for a title bar and a panel on a 1024 x 768 screen.
        EXPECT_LE(report->minimumSizeHint().width(), 1000);
        EXPECT_LE(report->minimumSizeHint().height(), 700);
        report->resize(1000, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(report->size(), QSize(1000, 700));
        for (QPushButton* button : report->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(report)) continue;
            const QRect where(button->mapTo(report, QPoint(0, 0)), button->size());
            EXPECT_TRUE(report->rect().contains(where)) << button->text().toStdString();
        }
        for (const char* chart : {"Histogram", "HourlyChart"}) {
            auto* widget = report->findChild<ReportChart*>(chart);
            ASSERT_NE(widget, nullptr) << chart;
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << chart;
        }
        report->close();
    }
}

TEST_F(ReportWindowTest, SavingOffersToOpenTheFileOrItsFolderWithoutBlocking) {
    store("060901-A", "Elm Rd", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    std::vector<QUrl> opened;
    bool opens = true;
    report->set_opener([&](const QUrl& url) {
        opened.push_back(url);
        return opens;
    });
    auto offer = [&] {
        QMessageBox* box = nullptr;
        for (QMessageBox* b : report->findChildren<QMessageBox*>("OpenSaved"))
            if (b->isVisible()) box = b;
        return box;
    };
    auto click = [&](QMessageBox* box, const QString& caption) {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == caption) return button->click();
        ADD_FAILURE() << "no button " << caption.toStdString();
    };
    auto captions = [](QMessageBox* box) {
        QStringList texts;
        for (QAbstractButton* button : box->buttons()) texts << button->text();
        texts.sort();
        return texts;
    };

    QSignalSpy saved(report, &ReportWindow::saved);
    const QString pdf = folder.filePath("report.pdf");
    report->save_pdf(pdf);
    QMessageBox* box = offer();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->text(), "The report is saved as " + pdf + ".");
    EXPECT_EQ(captions(box), (QStringList{"C&lose", "Open &PDF", "Open F&older"}));
    click(box, "Open F&older");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder.path()));

    const QString csv = folder.filePath("report.csv");
    report->save_csv(csv);
    ASSERT_TRUE(wait_until([&] { return saved.count() == 2; }));
    box = offer();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(captions(box),
              (QStringList{"C&lose", "Open &Figures", "Open &Records", "Open F&older"}));
    click(box, "Open &Figures");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(folder.filePath("report-figures.csv")));

    // Nothing on the desktop opens it: the window says so, and still blocks nothing.
    opens = false;
    report->save_pdf(pdf);
    click(offer(), "Open &PDF");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(pdf));
    QMessageBox* told = nullptr;
    for (QMessageBox* b : report->findChildren<QMessageBox*>("ReportMessage"))
        if (b->isVisible()) told = b;
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text(), "Nothing on this computer opens " + pdf + ".");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ReportWindowTest, TheSpeedsOfEachHourForEachDirectionAndTheDays) {
    store("060901-A", "Elm Rd", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    auto* hours = report->findChild<QTableWidget*>("HourlySpeeds");
    auto* direction = report->findChild<QComboBox*>("HourlyDirection");
    ASSERT_TRUE(hours && direction);
    ASSERT_EQ(hours->rowCount(), 2);
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < hours->columnCount(); ++c) cells << hours->item(r, c)->text();
        return cells;
    };
    // 28 30 33 35 from 8:30 AM: p50 is rank 2, p85 rank 4; none over 35.
    EXPECT_EQ(row(0), (QStringList{"06/09/2001 08:00 AM", "4", "4", "31.5", "30", "35", "0 (0.0 %)",
                                   "partial hour, fewer than 50 measured"}));
    direction->setCurrentIndex(1);  // + approaching: 28 30 35
    EXPECT_EQ(row(0), (QStringList{"06/09/2001 08:00 AM", "3", "3", "31.0", "30", "35", "0 (0.0 %)",
                                   "partial hour, fewer than 50 measured"}));
    direction->setCurrentIndex(3);  // ? unknown: 36 at 9:15 AM
    EXPECT_EQ(row(1), (QStringList{"06/09/2001 09:00 AM", "1", "1", "36.0", "36", "36",
                                   "1 (100.0 %)", "partial hour, fewer than 50 measured"}));
    EXPECT_EQ(row(0)[3], "");  // nobody of unknown direction before 9 AM

    auto* days = report->findChild<QTableWidget*>("Days");
    ASSERT_NE(days, nullptr);
    ASSERT_EQ(days->rowCount(), 1);
    EXPECT_EQ(cell(days, "Sat 06/09/2001", 1), "10");
    EXPECT_EQ(cell(days, "Sat 06/09/2001", 5), "partial day");
    EXPECT_NE(report->findChild<QLabel*>("DailySummary")->text().indexOf("Complete days: 0"), -1);
    EXPECT_EQ(report->findChild<QTableWidget*>("AverageDay")->rowCount(), 0);
}

// Four vehicles at 8:30 AM and six at 9:15 AM, from 8:30 AM on a Saturday.
TEST_F(ReportWindowTest, ThePeakHoursTheQuarterHoursTheSpeedClassesAndTheWeekParts) {
    store("060901-A", "Elm Rd", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    // 8:30 | 8:45 | 9:00 | 9:15: the survey ends with the minute of 9:15, within its last
    // quarter: three whole quarters are no hour.
    auto* peaks = report->findChild<QTableWidget*>("PeakHours");
    ASSERT_NE(peaks, nullptr);
    EXPECT_EQ(peaks->horizontalHeaderItem(1)->text(), "All vehicles");
    EXPECT_EQ(cell(peaks, "Busiest clock hour", 1), "06/09/2001 09:00 AM");
    EXPECT_EQ(cell(peaks, "AM peak hour (60 minutes from)", 1), "none: no whole hour");
    EXPECT_EQ(cell(peaks, "Vehicles in the AM peak hour", 1), "");
    EXPECT_EQ(cell(peaks, "AM peak hour factor", 1), "");
    EXPECT_EQ(cell(peaks, "PM peak hour (60 minutes from)", 1), "none: no whole hour");
    // Every row in sight, and what the hours are beside them.
    EXPECT_GE(peaks->height(), peaks->rowViewportPosition(peaks->rowCount() - 1) +
                                   peaks->rowHeight(peaks->rowCount() - 1));
    auto* definition = report->findChild<QLabel*>("PeakHourDefinition");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(definition->text().startsWith("The busiest clock hour is the clock hour"));
    EXPECT_TRUE(definition->text().contains("The peak hour factor is"));

    auto* quarters = report->findChild<QTableWidget*>("QuarterHours");
    ASSERT_NE(quarters, nullptr);
    ASSERT_EQ(quarters->rowCount(), 4);
    EXPECT_EQ(cell(quarters, "06/09/2001 08:30 AM", 1), "4");
    EXPECT_EQ(cell(quarters, "06/09/2001 08:45 AM", 1), "0");
    EXPECT_EQ(cell(quarters, "06/09/2001 09:15 AM", 4), "1");  // the unknown vehicle
    EXPECT_EQ(cell(quarters, "06/09/2001 09:15 AM", 5), "partial quarter hour");

    auto* classes = report->findChild<QTableWidget*>("SpeedClasses");
    auto* direction = report->findChild<QComboBox*>("SpeedClassDirection");
    ASSERT_TRUE(classes && direction);
    // 28 30 33 35 at 8:30 AM; 36 40 41 45 52 63 at 9:15 AM: 13 classes to 65.
    EXPECT_EQ(classes->columnCount(), 2 + 13);
    EXPECT_EQ(classes->horizontalHeaderItem(7)->text(), "over 25 to 30");
    ASSERT_EQ(classes->rowCount(), 2);
    EXPECT_EQ(cell(classes, "06/09/2001 08:00 AM", 1), "4");
    EXPECT_EQ(cell(classes, "06/09/2001 08:00 AM", 7), "2 (50.0 %)");
    EXPECT_EQ(cell(classes, "06/09/2001 08:00 AM", 8), "2 (100.0 %)");
    EXPECT_EQ(cell(classes, "06/09/2001 08:00 AM", 9), "");  // beyond its fastest
    direction->setCurrentIndex(3);                           // ? unknown: 36 at 9:15 AM only
    ASSERT_EQ(classes->rowCount(), 1);
    EXPECT_EQ(cell(classes, "06/09/2001 09:00 AM", 9), "1 (100.0 %)");

    auto* parts = report->findChild<QLabel*>("WeekParts");
    ASSERT_NE(parts, nullptr);
    EXPECT_TRUE(parts->text().contains("Complete weekdays (Monday to Friday): 0"));
    EXPECT_TRUE(parts->text().contains("none: no weekend day is covered whole"));
    EXPECT_EQ(report->findChild<QTableWidget*>("AverageDay")->columnCount(), 4);
}

TEST_F(ReportWindowTest, ASurveyOfMoreThanTwoDaysShowsItsDaysAndItsAverageDay) {
    std::vector<Vehicle> vehicles;
    for (const char* date : {"06/09/01", "06/10/01", "06/11/01", "06/12/01"})
        for (const char* time : {"08:30 AM", "12:15 PM", "05:45 PM"})
            vehicles.push_back({"+", "40", time, date});
    store("060901-L", "Elm Rd", vehicles);
    ReportWindow* report = open("060901-L");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->findChild<ReportChart*>("HourlyChart"), nullptr);
    for (const char* chart : {"Histogram", "DailyChart", "AverageDayChart"}) {
        auto* widget = report->findChild<ReportChart*>(chart);
        ASSERT_NE(widget, nullptr) << chart;
        EXPECT_TRUE(drawn_on(widget, chart));
    }
    auto* average = report->findChild<QTableWidget*>("AverageDay");
    ASSERT_EQ(average->rowCount(), 24);
    // Two whole days, 06/10 and 06/11, each with one vehicle at 8:30 AM.
    EXPECT_EQ(cell(average, "08:00 AM", 1), "1.0");
    EXPECT_EQ(cell(average, "09:00 AM", 1), "0.0");
    // Sunday the 10th the weekend's, Monday the 11th the weekdays'.
    EXPECT_EQ(cell(average, "08:00 AM", 2), "1.0");
    EXPECT_EQ(cell(average, "08:00 AM", 3), "1.0");
    EXPECT_EQ(cell(average, "12:00 PM", 2), "1.0");
}

// A week of simulated traffic: every table and chart of its window, kept for a person to look
// at (under Xvfb at 1024 x 768 with QT_QPA_PLATFORM=xcb, the window's own size there).
TEST_F(ReportWindowTest, AWeekLongSurveyShowsEveryTable) {
    sign::DumpOptions options;
    options.records = 20000;
    options.mean_gap = 30;
    CaptureBuffer buffer = sign::generate_dump(options).value().text;
    mark_capture_end(buffer);
    SurveyHeader header;
    extract_survey_header(buffer, header);
    const std::vector<VehicleRecord> records = extract_vehicle_records(buffer, header).value();
    std::vector<Vehicle> vehicles;
    for (const VehicleRecord& r : records)
        vehicles.push_back(
            {r.Veh_Direction.c_str(), r.Speed, r.Time.c_str(), r.Date.c_str(), r.Offset.c_str()});
    store("060901-W", "Elm Rd", vehicles);
    ReportWindow* report = open("060901-W");
    ASSERT_NE(report, nullptr);
    const SurveyReport& r = report->report();
    ASSERT_GT(r.daily.days.size(), 7u);
    // From the Header's 8:30 AM; the first vehicle passes at 2:05 PM.
    std::size_t quarters = 0;
    std::size_t measured_hours = 0;
    for (const ClockHour& hour : r.hourly.hours) {
        quarters += static_cast<std::size_t>(hour.last_quarter - hour.first_quarter + 1);
        measured_hours += hour.speeds[0].measured > 0 ? 1u : 0u;
    }
    // Not 8:00 and 8:15 AM, nor those after the last vehicle's in its hour.
    EXPECT_EQ(quarters, 4 * r.hourly.hours.size() - 2 -
                            static_cast<std::size_t>(3 - r.hourly.last_vehicle.minute / 15));
    EXPECT_EQ(report->findChild<QTableWidget*>("QuarterHours")->rowCount(),
              static_cast<int>(quarters));
    EXPECT_EQ(report->findChild<QTableWidget*>("SpeedClasses")->rowCount(),
              static_cast<int>(measured_hours));
    EXPECT_EQ(measured_hours, r.hourly.hours.size() - 6);  // 8 AM to 1 PM hold none
    EXPECT_EQ(cell(report->findChild<QTableWidget*>("Days"), "Sun 06/10/2001", 5), "");
    EXPECT_TRUE(r.daily.weekdays.average_daily_traffic.has_value());
    EXPECT_TRUE(r.daily.weekend_days.average_daily_traffic.has_value());
    const QString shots = QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS"));
    report->grab().save(shots + "/report-week.png");
    auto* tabs = report->findChild<QTabWidget*>("ReportTabs");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        report->grab().save(shots + QStringLiteral("/report-week-tab%1.png").arg(tab));
    }
}

TEST_F(ReportWindowTest, TwoChosenSurveysOpenTheirComparisonTheEarlierBefore) {
    store("060901-A", "Elm Rd", worked_example(), "06/09/2001");
    store("061601-A", "Elm Rd",
          {{"+", "30", "08:40 AM"}, {"+", "32", "08:50 AM"}, {"-", "34", "09:10 AM"}},
          "06/16/2001");
    launcher->open_survey_list();
    auto* list = main_window->findChild<ReportList*>("SurveyReports");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 2; }));
    auto* table = list->findChild<QTableWidget*>("Surveys");
    auto* compare = list->findChild<QPushButton*>("CompareSurveys");
    auto* remove = list->findChild<QPushButton*>("DeleteSurvey");
    ASSERT_TRUE(compare && remove);
    EXPECT_EQ(compare->text(), "Co&mpare...");
    // One chosen: it can be deleted, not compared; two chosen: the other way round.
    table->selectRow(0);
    EXPECT_FALSE(compare->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    table->selectAll();
    EXPECT_TRUE(compare->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    QSignalSpy opened(launcher, &ReportLauncher::comparison_opened);
    compare->click();
    ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }));
    auto* window = opened.at(0).at(0).value<CompareWindow*>();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->comparison().before.batch, "060901-A");
    EXPECT_EQ(window->comparison().after.batch, "061601-A");
    EXPECT_EQ(window->windowTitle(), "Survey Comparison - Batch 060901-A and Batch 061601-A");
    auto* all = window->findChild<QTableWidget*>("Comparison(0)");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(cell(all, "Mean speed (mph)", 1), "40.3");
    EXPECT_EQ(cell(all, "Mean speed (mph)", 2), "32.0");
    EXPECT_TRUE(cell(all, "Mean speed (mph)", 3).startsWith("-8.30 ("));
    EXPECT_EQ(cell(all, "85th percentile speed (mph)", 3), "-18");
    EXPECT_NE(window->findChild<QLabel*>("ComparisonNotes")->text().indexOf("after minus before"),
              -1);
    const QImage shot = window->findChild<ReportChart*>("ComparedHistograms")->grab().toImage();
    shot.save(QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS")) +
              "/comparison-histograms.png");
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) inked += qGray(shot.pixel(x, y)) < 160;
    EXPECT_GT(inked, shot.width() * shot.height() / 100);

    std::vector<QUrl> urls;
    window->set_opener([&](const QUrl& url) {
        urls.push_back(url);
        return true;
    });
    QSignalSpy saved(window, &CompareWindow::saved);
    window->save_csv(folder.filePath("compare.csv"));
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.at(0).at(0).toBool()) << saved.at(0).at(1).toString().toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath("compare.csv")));
    EXPECT_NE(window->findChild<QMessageBox*>("OpenSaved"), nullptr);

    ASSERT_NE(window->findChild<QPushButton*>("SaveWorkbook"), nullptr);
    window->save_workbook(folder.filePath("compare.xlsx"));
    ASSERT_EQ(saved.count(), 2);
    EXPECT_TRUE(saved.at(1).at(0).toBool()) << saved.at(1).at(1).toString().toStdString();
    EXPECT_EQ(saved.at(1).at(1).toString(),
              "The comparison is saved as a workbook, " + folder.filePath("compare.xlsx") + ".");
    EXPECT_EQ(
        testing_support::file_bytes(folder.filePath("compare.xlsx").toStdString()).substr(0, 2),
        "PK");
}

}  // namespace
}  // namespace quarvo::testing

namespace quarvo::testing {
namespace {

// The study period's dialog that `window` shows; one closed before may not be gone yet.
StudyPeriodDialog* shown_dialog(QWidget* window) {
    for (auto* dialog : window->findChildren<StudyPeriodDialog*>("StudyPeriod"))
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

// The clock windows the dialog lists, as it shows them.
QStringList listed_windows(const StudyPeriodDialog* dialog) {
    auto* list = dialog->findChild<QListWidget*>("PeriodHours");
    QStringList windows;
    for (int i = 0; i < list->count(); ++i) windows << list->item(i)->text();
    return windows;
}

// Fills the study period's dialog of `window`, the clock windows ("08:00-09:00,...") picked one
// at a time, and presses OK; the dialog, still open when the period was refused.
StudyPeriodDialog* choose_period(QWidget* window, const QString& hours,
                                 const std::vector<int>& days = {}) {
    window->findChild<QPushButton*>("StudyPeriodButton")->click();
    StudyPeriodDialog* dialog = shown_dialog(window);
    if (dialog == nullptr) return nullptr;
    for (const QString& w : hours.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = w.split(QLatin1Char('-'));
        dialog->findChild<QTimeEdit*>("WindowFrom")->setTime(QTime::fromString(ends[0], "HH:mm"));
        dialog->findChild<QTimeEdit*>("WindowTo")->setTime(QTime::fromString(ends[1], "HH:mm"));
        dialog->findChild<QPushButton*>("AddWindow")->click();
    }
    for (int d : days)
        dialog->findChild<QCheckBox*>(QStringLiteral("PeriodDay(%1)").arg(d))->setChecked(true);
    dialog->findChild<QPushButton*>("PeriodOk")->click();
    return dialog;
}

TEST_F(ReportWindowTest, StudyPeriodWorksTheReportOutAgainAndIsKeptForTheNextOne) {
    store("060901-A", "Elm Rd", worked_example());
    store("060901-B", "Oak St", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->findChild<QLabel*>("StudyPeriodLine")->text(),
              "Study period: the whole survey");
    EXPECT_EQ(report->findChild<QPushButton*>("StudyPeriodButton")->text(), "Stud&y Period...");

    // Dates and times are picked and shown as the rest of the program shows them. A period
    // that cannot be read is told in the dialog, which stays open.
    report->findChild<QPushButton*>("StudyPeriodButton")->click();
    StudyPeriodDialog* dialog = shown_dialog(report);
    ASSERT_NE(dialog, nullptr);
    auto* from = dialog->findChild<QDateTimeEdit*>("PeriodFrom");
    auto* to = dialog->findChild<QDateTimeEdit*>("PeriodTo");
    EXPECT_FALSE(from->isEnabled());
    // Until given, the pickers stand at the survey's start, not at today's date.
    EXPECT_EQ(from->date(), QDate(2001, 6, 9));
    dialog->findChild<QCheckBox*>("PeriodFromGiven")->setChecked(true);
    dialog->findChild<QCheckBox*>("PeriodToGiven")->setChecked(true);
    EXPECT_TRUE(from->isEnabled());
    from->setDateTime(QDateTime(QDate(2001, 6, 10), QTime(20, 0)));
    to->setDateTime(QDateTime(QDate(2001, 6, 9), QTime(20, 0)));
    EXPECT_EQ(from->text(), "06/10/2001 08:00 PM");
    dialog->findChild<QTimeEdit*>("WindowFrom")->setTime(QTime(22, 0));
    dialog->findChild<QTimeEdit*>("WindowTo")->setTime(QTime(0, 0));
    dialog->findChild<QPushButton*>("AddWindow")->click();
    // An empty window is refused as --hours refuses it, and not listed.
    dialog->findChild<QTimeEdit*>("WindowTo")->setTime(QTime(22, 0));
    dialog->findChild<QPushButton*>("AddWindow")->click();
    EXPECT_EQ(dialog->findChild<QLabel*>("PeriodMessage")->text(),
              "--hours 22:00-24:00,22:00-22:00 holds the window 22:00-22:00, which ends where it "
              "starts: give a window of at least a minute.");
    EXPECT_EQ(listed_windows(dialog), (QStringList{"10:00 PM to 12:00 AM"}));
    dialog->findChild<QPushButton*>("PeriodOk")->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>("PeriodMessage")->text().toStdString().find("--to"), 0u)
        << dialog->findChild<QLabel*>("PeriodMessage")->text().toStdString();
    dialog->findChild<QPushButton*>("PeriodCancel")->click();
    EXPECT_FALSE(launcher->period().restricted());

    // The four vehicles of 08:30 AM on Saturday 06/09/2001.
    QSignalSpy shown(report, &ReportWindow::period_shown);
    ASSERT_NE(choose_period(report, "08:00-09:00", {5}), nullptr);
    ASSERT_TRUE(wait_until([&] { return shown.count() == 1; }));
    EXPECT_TRUE(shown.at(0).at(0).toBool());
    EXPECT_EQ(report->report().group(ReportDirection::All).vehicles, 4u);
    EXPECT_EQ(cell(report->findChild<QTableWidget*>("Figures"), "Vehicles", 1), "4");
    EXPECT_EQ(report->findChild<QTableWidget*>("HourlyVolume")->rowCount(), 1);
    EXPECT_EQ(report->findChild<QLabel*>("StudyPeriodLine")->text(),
              "Study period: Saturday only; 08:00 AM to 09:00 AM");
    EXPECT_NE(report->findChild<QLabel*>("FewVehicles")
                  ->text()
                  .indexOf("percentiles and pace are not reliable"),
              -1);
    // The figures' charts are drawn again for the period.
    EXPECT_TRUE(drawn_on(report->findChild<QWidget*>("Histogram"), "period-histogram"));

    // The next report opens with the period chosen, until the whole survey is chosen again.
    EXPECT_EQ(launcher->period(), report->report().period);
    ReportWindow* next = open("060901-B");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->report().group(ReportDirection::All).vehicles, 4u);
    next->findChild<QPushButton*>("StudyPeriodButton")->click();
    StudyPeriodDialog* again = shown_dialog(next);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(listed_windows(again), (QStringList{"08:00 AM to 09:00 AM"}));
    EXPECT_TRUE(again->findChild<QCheckBox*>("PeriodDay(5)")->isChecked());
    again->findChild<QPushButton*>("WholeSurvey")->click();
    EXPECT_EQ(listed_windows(again), QStringList());
    QSignalSpy whole(next, &ReportWindow::period_shown);
    again->findChild<QPushButton*>("PeriodOk")->click();
    ASSERT_TRUE(wait_until([&] { return whole.count() == 1; }));
    EXPECT_EQ(next->report().group(ReportDirection::All).vehicles, 10u);
    EXPECT_FALSE(launcher->period().restricted());
}

// Every column of a table in sight within its width, and every text of it whole: a wrapped
// name as tall as its row allows.
void expect_fits(QTableWidget* table) {
    ASSERT_NE(table, nullptr);
    SCOPED_TRACE(table->objectName().toStdString());
    int widths = 0;
    for (int c = 0; c < table->columnCount(); ++c) {
        widths += table->columnWidth(c);
        const QString heading = table->horizontalHeaderItem(c)->text();
        EXPECT_GE(table->columnWidth(c), table->fontMetrics().horizontalAdvance(heading))
            << heading.toStdString();
    }
    EXPECT_LE(widths, table->viewport()->width());
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString text = table->item(r, c)->text();
            const QRect needed = table->fontMetrics().boundingRect(
                QRect(0, 0, table->columnWidth(c) - 6, 10000), Qt::TextWordWrap, text);
            EXPECT_LE(needed.height(), table->rowHeight(r)) << text.toStdString();
        }
}

// At 1024 x 768 (the window within 1000 x 700 of it), the report's figures and the
// comparison's show every group's column and every figure's name whole, with a survey's names
// for its directions.
TEST_F(ReportWindowTest, TheFiguresFitAWindowOf1024By768) {
    store("060901-A", "Elm Rd", worked_example(), "06/09/2001");
    store("061601-A", "Elm Rd", {{"+", "30", "08:40 AM", "06/16/01"}}, "06/16/2001");
    RecordingOperator op;
    HeaderEdit names;
    names.approaching = "Northbound";
    names.receding = "Southbound";
    ASSERT_EQ(edit_survey(location, "060901-A", names, "2027-01-05T04:00:00Z", op).status,
              EditStatus::Edited);
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    report->resize(1000, 700);
    report->show();
    QApplication::processEvents();
    expect_fits(report->findChild<QTableWidget*>("Figures"));
    const QString shots = QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS"));
    report->grab().save(shots + "/report-1000x700.png");

    QSignalSpy opened(launcher, &ReportLauncher::comparison_opened);
    launcher->open_comparison("060901-A", "061601-A");
    ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }));
    auto* compared = opened.at(0).at(0).value<CompareWindow*>();
    compared->resize(1000, 700);
    compared->show();
    QApplication::processEvents();
    expect_fits(compared->findChild<QTableWidget*>("ComparedSurveys"));
    auto* tabs = compared->findChild<QTabWidget*>("ComparisonTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(1), "+ Northbound / approaching");
    for (int g = 0; g < tabs->count(); ++g) {
        tabs->setCurrentIndex(g);
        QApplication::processEvents();
        expect_fits(compared->findChild<QTableWidget*>(QStringLiteral("Comparison(%1)").arg(g)));
    }
    compared->grab().save(shots + "/comparison-1000x700.png");
}

// The worked example's offsets are 0 to 9 s: + passes at 0, 1, 3, 5, 7 and 9 s (headways 1, 2, 2,
// 2 and 2 s), - at 2, 6 and 8 s (4 and 2 s), ? at 4 s (none). Its one free-flowing vehicle of 4 s
// is the - one of 41; from 2 s on, the four + vehicles of 35, 40, 45 and 63 are free-flowing too.
TEST_F(ReportWindowTest, HeadwaysAndFreeFlowingVehiclesHaveATabWithTheirDefinitions) {
    store("060901-A", "Elm Rd", worked_example());
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    auto* tabs = report->findChild<QTabWidget*>("ReportTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(1), "Headways");
    auto* headways = report->findChild<QTableWidget*>("Headways");
    auto* free = report->findChild<QTableWidget*>("FreeFlowing");
    ASSERT_NE(headways, nullptr);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(cell(headways, "Vehicles with a headway", 1), "7");
    EXPECT_EQ(cell(headways, "Vehicles with a headway", 2), "5");
    EXPECT_EQ(cell(headways, "Vehicles with a headway", 4), "");
    EXPECT_EQ(cell(headways, "Headway 2 s", 1), "5");
    EXPECT_EQ(cell(headways, "Headway 4 s", 3), "1");
    EXPECT_EQ(cell(headways, "Following closely (headway under 2 s)", 2), "1 (20.0 %)");
    EXPECT_EQ(cell(free, "Free-flowing vehicles", 1), "1");
    EXPECT_EQ(cell(free, "Free-flowing vehicles", 2), "0");
    EXPECT_EQ(cell(free, "Free-flowing vehicles", 3), "1");
    const QString definitions = report->findChild<QLabel*>("HeadwayDefinitions")->text();
    EXPECT_TRUE(definitions.contains("whole seconds from the vehicle ahead in the same direction"));
    EXPECT_TRUE(definitions.contains("a headway of at least 4 s"));
    tabs->setCurrentIndex(1);
    const QString shots = QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS"));
    report->grab().save(shots + "/report-headways.png");

    // A headway of 2 s chosen in the study period's dialog, which restricts no clock time.
    report->findChild<QPushButton*>("StudyPeriodButton")->click();
    StudyPeriodDialog* dialog = shown_dialog(report);
    ASSERT_NE(dialog, nullptr);
    auto* seconds = dialog->findChild<QSpinBox*>("FreeFlow");
    ASSERT_NE(seconds, nullptr);
    EXPECT_EQ(seconds->value(), 4);
    seconds->setValue(2);
    QSignalSpy shown(report, &ReportWindow::period_shown);
    dialog->findChild<QPushButton*>("PeriodOk")->click();
    ASSERT_TRUE(wait_until([&] { return shown.count() == 1; }));
    EXPECT_EQ(report->report().period.free_flow_at_least, 2);
    EXPECT_EQ(report->report().group(ReportDirection::All).vehicles, 10u);
    free = report->findChild<QTableWidget*>("FreeFlowing");
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(cell(free, "Free-flowing vehicles", 1), "6");
    EXPECT_EQ(cell(free, "Free-flowing vehicles", 2), "4");
    EXPECT_EQ(cell(free, "Free-flowing vehicles", 3), "2");
    EXPECT_TRUE(report->findChild<QLabel*>("HeadwayDefinitions")
                    ->text()
                    .contains("a headway of at least 2 s"));
}

TEST_F(ReportWindowTest, TheComparisonHasItsStudyPeriodToo) {
    store("060901-A", "Elm Rd", worked_example(), "06/09/2001");
    store("061601-A", "Elm Rd",
          {{"+", "30", "08:40 AM", "06/16/01"},
           {"+", "32", "08:50 AM", "06/16/01"},
           {"-", "34", "09:10 AM", "06/16/01"}},
          "06/16/2001");
    QSignalSpy opened(launcher, &ReportLauncher::comparison_opened);
    launcher->open_comparison("060901-A", "061601-A");
    ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }));
    auto* window = opened.at(0).at(0).value<CompareWindow*>();
    QSignalSpy shown(window, &CompareWindow::period_shown);
    ASSERT_NE(choose_period(window, "09:00-10:00"), nullptr);
    ASSERT_TRUE(wait_until([&] { return shown.count() == 1; }));
    EXPECT_EQ(window->comparison().before.group(ReportDirection::All).vehicles, 6u);
    EXPECT_EQ(window->comparison().after.group(ReportDirection::All).vehicles, 1u);
    auto* surveys = window->findChild<QTableWidget*>("ComparedSurveys");
    EXPECT_EQ(cell(surveys, "Vehicles in the period", 1), "6");
    EXPECT_EQ(cell(surveys, "Vehicles in the period", 2), "1");
    EXPECT_EQ(window->findChild<QLabel*>("StudyPeriodLine")->text(),
              "Study period: 09:00 AM to 10:00 AM");
    EXPECT_NE(window->findChild<QLabel*>("ComparisonNotes")
                  ->text()
                  .indexOf("Batch 061601-A (after): Few vehicles"),
              -1);
    EXPECT_EQ(launcher->period(), window->comparison().before.period);
}

}  // namespace
}  // namespace quarvo::testing
