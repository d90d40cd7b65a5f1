// "Copy To..." of the list of stored surveys, on real SQLite files (and a real server where the
// tests have one): the surveys chosen, or all those shown, copied to a data folder or a server
// picked in "Copy Surveys", with its progress bar and the lines quarvo copy prints; the place
// copied to offered again next time; an address that names no database told, with nothing
// copied.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <functional>
#include <string>

#include "database/query.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "tests/database/database_test_support.h"
#include "tests/event_loop.h"
#include "tests/test_paths.h"
#include "tests/ui/window_fixture.h"
#include "tools/dump_generator.h"
#include "ui/documents/copy_dialog.h"
#include "ui/documents/report_launcher.h"
#include "ui/documents/report_list.h"

namespace quarvo::testing {
namespace {

bool wait_until(const std::function<bool()>& condition) {
    return testing_support::wait_until(condition, 30000);
}

QString shots() {
    return QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS"));
}

class CopyWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        qt_application();
        ASSERT_TRUE(folder.isValid());
        location = database_location(folder.filePath("laptop")).value();
        ASSERT_TRUE(prepare_database(location).ok());
        main_window = std::make_unique<QWidget>();
        launcher = new ReportLauncher(location, main_window.get());
        for (const char* day : {"07", "08", "09"}) import(day);
    }
    void TearDown() override {
        wait_until([&] { return launcher->pending() == 0; });
        main_window.reset();
    }

    // Batch 06DD01-A, a survey of its own.
    void import(const char* day) {
        sign::DumpOptions options;
        options.seed = 9;
        options.records = 150;
        options.day = day;
        std::string capture = sign::generate_dump(options).value().text;
        mark_capture_end(capture);
        SurveyHeader header;
        header.Trailer_code = "A";
        extract_survey_header(capture, header);
        header.Input_Location = "Elm Rd";
        header.Input_Direction = "North";
        header.Input_Zone = "School";
        RecordingOperator op;
        ASSERT_EQ(import_survey(header, capture, location, op).status, ImportStatus::Stored);
    }

    // The list open, with the surveys of `batches` chosen.
    ReportList* list_choosing(const std::vector<std::string>& batches) {
        launcher->open_survey_list();
        auto* list = main_window->findChild<ReportList*>("SurveyReports");
        if (list == nullptr || !wait_until([&] { return list->surveys().size() == 3; }))
            return nullptr;
        auto* table = list->findChild<QTableWidget*>("Surveys");
        table->clearSelection();
        for (int row = 0; row < table->rowCount(); ++row)
            if (std::find(batches.begin(), batches.end(),
                          table->item(row, 0)->text().toStdString()) != batches.end())
                table->selectionModel()->select(
                    table->model()->index(row, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return list;
    }

    CopyDialog* open_copy(ReportList* list) {
        QSignalSpy opened(list, &ReportList::copy_opened);
        auto* button = list->findChild<QPushButton*>("CopyTo");
        EXPECT_NE(button, nullptr);
        if (button == nullptr) return nullptr;
        EXPECT_EQ(button->text(), "Cop&y To...");
        EXPECT_TRUE(button->isEnabled());
        button->click();
        if (opened.count() != 1) return nullptr;
        return opened.at(0).at(0).value<CopyDialog*>();
    }

    // Starts the copy and waits for its end; the lines it showed.
    QString copy_and_wait(CopyDialog* dialog) {
        QSignalSpy finished(dialog, &CopyDialog::finished_copy);
        dialog->findChild<QPushButton*>("StartCopy")->click();
        EXPECT_TRUE(wait_until([&] { return finished.count() == 1; }));
        return dialog->findChild<QPlainTextEdit*>("CopyLines")->toPlainText();
    }

    // "Batch 060701-A copied: 144 vehicles." with the survey's count.
    std::string copied(const std::string& batch) const {
        return "Batch " + batch + " copied: " + std::to_string(vehicles(batch)) + " vehicles.";
    }
    std::size_t vehicles(const std::string& batch) const {
        auto connection = Connection::open(location);
        EXPECT_TRUE(connection.ok());
        auto count = Query::run(*connection,
                                QStringLiteral("SELECT count(*) AS \"n\" FROM \"Veh_Data\" WHERE "
                                               "\"Batch_Number\" = ?"),
                                {text_parameter(batch)});
        EXPECT_TRUE(count.ok());
        const Query::Column n = count->column("n");
        const std::size_t found = count->next() ? std::stoul(count->text(n).value_or("0")) : 0;
        EXPECT_TRUE(count->finish().ok());
        return found;
    }

    static long headers(const DatabaseLocation& at, const std::string& batch) {
        auto connection = Connection::open(at);
        EXPECT_TRUE(connection.ok());
        return connection && batch_has_rows(*connection, QStringLiteral("Header"), batch).value();
    }

    QTemporaryDir folder;
    DatabaseLocation location;
    std::unique_ptr<QWidget> main_window;
    ReportLauncher* launcher = nullptr;
};

TEST_F(CopyWindow, CopiesTheChosenSurveysToAFolderThenTheOthersShownAndTellsEachLikeTheCommand) {
    ReportList* list = list_choosing({"060701-A", "060901-A"});
    ASSERT_NE(list, nullptr);
    CopyDialog* dialog = open_copy(list);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Copy Surveys");
    auto* chosen = dialog->findChild<QRadioButton*>("CopyChosen");
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_EQ(chosen->text(), "The 2 surveys chosen in the list");
    EXPECT_EQ(dialog->findChild<QRadioButton*>("CopyShown")->text(),
              "All 3 surveys the list shows");
    const QString office = folder.filePath("office");
    dialog->findChild<QLineEdit*>("CopyFolder")->setText(office);
    dialog->findChild<QRadioButton*>("CopyToFolder")->setChecked(true);
    const DatabaseLocation target = database_location(office).value();

    EXPECT_EQ(copy_and_wait(dialog).toStdString(),
              copied("060701-A") + "\n" + copied("060901-A") + "\n2 surveys copied (" +
                  std::to_string(vehicles("060701-A") + vehicles("060901-A")) +
                  " vehicles), 0 already there, 0 not copied.");
    auto* bar = dialog->findChild<QProgressBar*>("CopyProgress");
    EXPECT_EQ(bar->value(), bar->maximum());
    dialog->grab().save(shots() + "/copy-surveys-dialog.png");
    EXPECT_TRUE(headers(target, "060701-A"));
    EXPECT_FALSE(headers(target, "060801-A"));

    dialog->findChild<QRadioButton*>("CopyShown")->setChecked(true);
    EXPECT_EQ(copy_and_wait(dialog).toStdString(),
              "Batch 060701-A is already there.\n" + copied("060801-A") +
                  "\nBatch 060901-A is already there.\n1 survey copied (" +
                  std::to_string(vehicles("060801-A")) +
                  " vehicles), 2 already there, 0 not copied.");
    EXPECT_TRUE(headers(target, "060801-A"));
    dialog->findChild<QPushButton*>("CloseCopy")->click();
    ASSERT_TRUE(wait_until([&] { return main_window->findChild<CopyDialog*>() == nullptr; }));

    // The folder is offered again.
    CopyDialog* again = open_copy(list);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->findChild<QLineEdit*>("CopyFolder")->text(), office);
    EXPECT_TRUE(again->findChild<QRadioButton*>("CopyToFolder")->isChecked());
    again->findChild<QPushButton*>("CloseCopy")->click();
}

TEST_F(CopyWindow, AServerAddressIsOfferedAgainAndOneThatCannotBeUsedIsToldWithNothingCopied) {
    ReportList* list = list_choosing({"060801-A"});
    ASSERT_NE(list, nullptr);
    CopyDialog* dialog = open_copy(list);
    ASSERT_NE(dialog, nullptr);
    auto* server = dialog->findChild<QComboBox*>("CopyServer");
    server->setEditText("postgresql://clerk:secret@db.office.example/quarvo");
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("CopyToServer")->isChecked());
    dialog->start();
    const QString told = dialog->findChild<QPlainTextEdit*>("CopyLines")->toPlainText();
    EXPECT_TRUE(told.startsWith("The database address cannot be used")) << told.toStdString();
    EXPECT_FALSE(told.contains("secret"));
    EXPECT_FALSE(dialog->copying());

    const QString url = testing_support::postgres_url();
    if (url.isEmpty()) return;
    testing_support::TestDatabase office(Engine::PostgreSQL);
    server->setEditText(office.url());
    EXPECT_EQ(copy_and_wait(dialog).toStdString(),
              copied("060801-A") + "\n1 survey copied (" + std::to_string(vehicles("060801-A")) +
                  " vehicles), 0 already there, 0 not copied.");
    EXPECT_TRUE(headers(office.location(), "060801-A"));
    dialog->findChild<QPushButton*>("CloseCopy")->click();
    ASSERT_TRUE(wait_until([&] { return main_window->findChild<CopyDialog*>() == nullptr; }));
    CopyDialog* again = open_copy(list);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->findChild<QComboBox*>("CopyServer")->itemText(0), office.url());
    EXPECT_TRUE(again->findChild<QRadioButton*>("CopyToServer")->isChecked());
    again->findChild<QPushButton*>("CloseCopy")->click();
}

}  // namespace
}  // namespace quarvo::testing
