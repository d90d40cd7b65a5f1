// "Edit Survey..." and "Save Raw Dump..." of the list of stored surveys, the report window's
// "Save Raw Dump..." and what it says of the download, on real SQLite files; the window's own
// import keeps the capture it stored.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>

#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_dumps.h"
#include "database/survey_import.h"
#include "tests/event_loop.h"
#include "tests/file_bytes.h"
#include "tests/test_paths.h"
#include "tests/ui/window_fixture.h"
#include "tools/dump_generator.h"
#include "ui/documents/edit_survey_dialog.h"
#include "ui/documents/report_launcher.h"
#include "ui/documents/report_list.h"
#include "ui/documents/report_window.h"

namespace quarvo::testing {
namespace {

bool wait_until(const std::function<bool()>& condition) {
    return testing_support::wait_until(condition, 20000);
}

QString shots() {
    return QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS"));
}

// Steps taken, one after the other, on each modal window as it comes up.
class ModalSteps {
  public:
    using Step = std::function<void(QWidget* modal)>;
    explicit ModalSteps(std::deque<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == last_ || steps_.empty()) return;
            last_ = modal;
            // After the poll's own turn, so that a modal window the step opens does not hold the
            // poll up.
            QTimer::singleShot(0, modal,
                               [step = std::move(steps_.front()), modal] { step(modal); });
            steps_.pop_front();
        });
        poll_.start(10);
    }
    bool done() const { return steps_.empty(); }

  private:
    std::deque<Step> steps_;
    QTimer poll_;
    QWidget* last_ = nullptr;
};

class SurveyWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        qt_application();
        ASSERT_TRUE(folder.isValid());
        location = database_location(folder.filePath("data")).value();
        ASSERT_TRUE(prepare_database(location).ok());
        main_window = std::make_unique<QWidget>();
        launcher = new ReportLauncher(location, main_window.get());
        sign::DumpOptions options;
        options.seed = 9;
        options.records = 120;
        capture = sign::generate_dump(options).value().text + "\r\nEND \xe9\xff\r\n";
        mark_capture_end(capture);
    }
    void TearDown() override {
        wait_until([&] { return launcher->pending() == 0; });
        main_window.reset();
    }

    void import(const std::string& trailer, const CaptureOrigin& origin = {}) {
        SurveyHeader header;
        header.Trailer_code = trailer;
        extract_survey_header(capture, header);
        header.Input_Location = "Elm Rd";
        header.Input_Direction = "North";
        header.Input_Zone = "School";
        RecordingOperator op;
        // One capture under several batch numbers, on purpose.
        op.answers = {true};
        ASSERT_EQ(import_survey(header, capture, location, op, {}, origin).status,
                  ImportStatus::Stored);
    }

    ReportList* list_choosing(const std::string& batch) {
        launcher->open_survey_list();
        auto* list = main_window->findChild<ReportList*>("SurveyReports");
        if (list == nullptr || !wait_until([&] { return !list->surveys().empty(); }))
            return nullptr;
        auto* table = list->findChild<QTableWidget*>("Surveys");
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text().toStdString() == batch) table->selectRow(row);
        return list;
    }

    ReportWindow* open(const std::string& batch) {
        QSignalSpy opened(launcher, &ReportLauncher::report_opened);
        launcher->open_report(batch);
        if (!wait_until([&] { return opened.count() == 1; })) return nullptr;
        return opened.at(0).at(0).value<ReportWindow*>();
    }

    std::optional<std::string> value(const QString& select) {
        auto connection = Connection::open(location);
        EXPECT_TRUE(connection.ok());
        auto rows = open_dynaset(*connection, select);
        EXPECT_TRUE(rows.ok());
        if (!rows || rows->Eof()) return std::nullopt;
        return rows->fields().at(0).Value;
    }

    QTemporaryDir folder;
    DatabaseLocation location;
    std::unique_ptr<QWidget> main_window;
    ReportLauncher* launcher = nullptr;
    std::string capture;
};

TEST_F(SurveyWindows, EditSurveyShowsTheStoredFieldsRefusesAsTheImportAndStoresTheCorrections) {
    import("A");
    ReportList* list = list_choosing("060901-A");
    ASSERT_NE(list, nullptr);
    auto* edit = list->findChild<QPushButton*>("EditSurvey");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "&Edit Survey...");
    EXPECT_TRUE(edit->isEnabled());

    QString shown_location, shown_posted, shown_mode, refusal;
    QStringList zones;
    ModalSteps steps({
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<EditSurveyDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            shown_location = dialog->findChild<QLineEdit*>("Input_Location")->text();
            shown_posted = dialog->findChild<QLineEdit*>("Input_Posted_Speed")->text();
            shown_mode = dialog->findChild<QComboBox*>("Combo1")->currentText();
            auto* zone = dialog->findChild<QComboBox*>("Input_Zone");
            for (int i = 0; i < zone->count(); ++i) zones << zone->itemText(i);
            dialog->grab().save(shots() + "/edit-survey-dialog.png");
            dialog->findChild<QLineEdit*>("Input_Posted_Speed")->setText("3S");
            dialog->findChild<QPushButton*>("StoreCorrections")->click();
        },
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            refusal = box->text();
            box->button(QMessageBox::Ok)->click();
        },
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<EditSurveyDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>("Input_Posted_Speed")->setText("025");
            dialog->findChild<QComboBox*>("Input_Direction")->setEditText("South West");
            dialog->findChild<QComboBox*>("Combo1")->setCurrentText("KPH");
            dialog->findChild<QPushButton*>("StoreCorrections")->click();
        },
    });
    QSignalSpy edited(list, &ReportList::edited);
    // The third step takes the dialog again once the refusal's box is gone.
    edit->click();
    ASSERT_TRUE(wait_until([&] { return edited.count() == 1; }));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(shown_location, "Elm Rd");
    EXPECT_EQ(shown_posted, "035");
    EXPECT_EQ(shown_mode, "MPH");
    EXPECT_EQ(zones.size(), 11);
    EXPECT_EQ(zones.last(), "Parks & Rec");
    EXPECT_EQ(refusal, "The posted speed limit \"3S\" is not a number. Correct it and try again.");
    EXPECT_TRUE(edited.at(0).at(0).toBool());
    EXPECT_EQ(edited.at(0).at(1).toString(),
              "Batch 060901-A: direction of traffic North changed to South West.\n"
              "Batch 060901-A: posted speed limit 035 changed to 025.\n"
              "Batch 060901-A: radar mode MPH changed to KPH.\n"
              "The summary of batch 060901-A is stored.");
    EXPECT_EQ(value("SELECT \"Violation_Alert\" FROM \"Header\""), "025");
    EXPECT_EQ(value("SELECT \"Radar_Mode\" FROM \"Header\""), "KPH");
    EXPECT_EQ(value("SELECT \"Posted_Limit\" FROM \"Summary\""), "025");
    EXPECT_EQ(value("SELECT count(*) FROM \"Header_Corrections\""), "3");

    // The report lists them.
    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    const QString history = report->findChild<QLabel*>("SurveyHistory")->text();
    EXPECT_TRUE(history.contains("Posted speed limit corrected from 035 to 025 on "))
        << history.toStdString();
}

// The two boxes that name + and -: empty until named, stored in the trail alone, shown again
// when the dialog opens next; the report's tables are then headed with the names.
TEST_F(SurveyWindows, EditSurveyNamesTheDirectionsThatTheReportThenSays) {
    import("A");
    ReportList* list = list_choosing("060901-A");
    ASSERT_NE(list, nullptr);
    auto* edit = list->findChild<QPushButton*>("EditSurvey");
    ASSERT_NE(edit, nullptr);
    QStringList shown;
    QString refusal;
    auto name = [](QWidget* modal, const char* box) { return modal->findChild<QLineEdit*>(box); };
    ModalSteps first({[&](QWidget* modal) {
        ASSERT_NE(qobject_cast<EditSurveyDialog*>(modal), nullptr);
        shown << name(modal, "ApproachingName")->text() << name(modal, "RecedingName")->text();
        name(modal, "ApproachingName")->setText("Northbound");
        name(modal, "RecedingName")->setText("Southbound");
        modal->grab().save(shots() + "/edit-survey-named.png");
        modal->findChild<QPushButton*>("StoreCorrections")->click();
    }});
    QSignalSpy edited(list, &ReportList::edited);
    edit->click();
    ASSERT_TRUE(wait_until([&] { return edited.count() == 1; }));
    EXPECT_TRUE(first.done());
    EXPECT_EQ(shown, (QStringList{"", ""}));
    // Naming changes no figure: no summary is stored again.
    EXPECT_EQ(edited.at(0).at(1).toString(),
              "Batch 060901-A: name of direction + (approaching) set to Northbound.\n"
              "Batch 060901-A: name of direction - (receding) set to Southbound.");
    EXPECT_EQ(value("SELECT count(*) FROM \"Header_Corrections\""), "2");
    EXPECT_EQ(value("SELECT \"Location\" FROM \"Header\""), "Elm Rd");

    // Shown again; a name emptied is refused as the import refuses an empty field.
    shown.clear();
    ModalSteps again({
        [&](QWidget* modal) {
            shown << name(modal, "ApproachingName")->text() << name(modal, "RecedingName")->text();
            name(modal, "RecedingName")->clear();
            modal->findChild<QPushButton*>("StoreCorrections")->click();
        },
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            refusal = box->text();
            box->button(QMessageBox::Ok)->click();
        },
        [&](QWidget* modal) { modal->findChild<QPushButton*>("CancelEdit")->click(); },
    });
    edit->click();
    ASSERT_TRUE(wait_until([&] { return again.done(); }));
    EXPECT_EQ(shown, (QStringList{"Northbound", "Southbound"}));
    EXPECT_EQ(refusal, "The name of direction - (receding) is empty: give one such as Southbound.");
    EXPECT_EQ(value("SELECT count(*) FROM \"Header_Corrections\""), "2");

    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    auto* figures = report->findChild<QTableWidget*>("Figures");
    ASSERT_NE(figures, nullptr);
    QStringList headings;
    for (int c = 0; c < figures->columnCount(); ++c)
        headings << figures->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headings,
              (QStringList{"Figure", "All vehicles", "+ Northbound", "- Southbound", "? unknown"}));
}

TEST_F(SurveyWindows, SaveRawDumpWritesTheStoredCaptureFromTheListAndTheReport) {
    import("A");
    ReportList* list = list_choosing("060901-A");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->findChild<QPushButton*>("SaveRawDump")->text(), "Save &Raw Dump...");
    std::vector<QUrl> opened;
    list->set_opener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QSignalSpy saved(list, &ReportList::dump_saved);
    const QString from_list = folder.filePath("from-list.log");
    list->save_dump(from_list);
    ASSERT_TRUE(wait_until([&] { return saved.count() == 1; }));
    EXPECT_TRUE(saved.at(0).at(0).toBool()) << saved.at(0).at(1).toString().toStdString();
    EXPECT_EQ(testing_support::file_bytes(from_list.toStdString()), capture);
    QMessageBox* offer = nullptr;
    for (QMessageBox* box : list->findChildren<QMessageBox*>("OpenSaved"))
        if (box->isVisible()) offer = box;
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->windowModality(), Qt::NonModal);
    for (QAbstractButton* button : offer->buttons())
        if (button->text() == "Open &Dump") button->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(from_list));

    ReportWindow* report = open("060901-A");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->findChild<QPushButton*>("SaveRawDump")->isEnabled());
    QSignalSpy report_saved(report, &ReportWindow::saved);
    const QString from_report = folder.filePath("from-report.log");
    report->save_dump(from_report);
    ASSERT_TRUE(wait_until([&] { return report_saved.count() == 1; }));
    EXPECT_TRUE(report_saved.at(0).at(0).toBool());
    EXPECT_EQ(testing_support::file_bytes(from_report.toStdString()), capture);
}

TEST_F(SurveyWindows, ASurveyWithoutADumpSaysSoAndAnEarlyEndIsToldInBold) {
    import("A", {"/dev/ttyUSB0", "2026-12-25T14:03:07Z", EarlyEnd::LineLost});
    import("B");
    {
        auto connection = Connection::open(location);
        ASSERT_TRUE(connection.ok());
        ASSERT_TRUE(remove_survey_dump(*connection, "060901-B").ok());
    }
    ReportWindow* early = open("060901-A");
    ASSERT_NE(early, nullptr);
    auto* history = early->findChild<QLabel*>("SurveyHistory");
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->text().startsWith(
        "The download of this survey ended early (line lost): this survey may be incomplete."))
        << history->text().toStdString();
    EXPECT_TRUE(history->font().bold());

    ReportWindow* without = open("060901-B");
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->findChild<QLabel*>("SurveyHistory")->text(),
              "Batch 060901-B was stored by an earlier version of quarvo, which kept no raw dump.");
    EXPECT_FALSE(without->findChild<QPushButton*>("SaveRawDump")->isEnabled());

    ReportList* list = list_choosing("060901-B");
    ASSERT_NE(list, nullptr);
    QSignalSpy saved(list, &ReportList::dump_saved);
    const QString path = folder.filePath("none.log");
    list->save_dump(path);
    ASSERT_TRUE(wait_until([&] { return saved.count() == 1; }));
    EXPECT_FALSE(saved.at(0).at(0).toBool());
    EXPECT_EQ(saved.at(0).at(1).toString(),
              "Batch 060901-B has no raw dump: it was stored by an earlier version of quarvo, "
              "which kept none.");
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace quarvo::testing
