// The list's filter box and "Site History...", and the history window they open, through the
// launcher the main window holds, on real SQLite files.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/kept_figures.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "report/survey/kept_survey_figures.h"
#include "tests/database/database_test_support.h"
#include "tests/event_loop.h"
#include "tests/test_paths.h"
#include "tests/ui/window_fixture.h"
#include "ui/documents/compare_window.h"
#include "ui/documents/history_window.h"
#include "ui/documents/report_chart_widget.h"
#include "ui/documents/report_launcher.h"
#include "ui/documents/report_list.h"
#include "ui/documents/report_window.h"
#include "ui/documents/study_period_dialog.h"

namespace quarvo::testing {
namespace {

bool wait_until(const std::function<bool()>& condition, int timeout_ms = 20000) {
    return testing_support::wait_until(condition, timeout_ms);
}

void keep_picture(QWidget* widget, const char* name) {
    widget->grab().save(QString::fromStdString(testing_support::test_path("QUARVO_UI_SHOTS")) +
                        "/history-" + name + ".png");
}

// Typed key by key, letters beyond ASCII too (QTest::keyClicks takes ASCII only).
void type_into(QWidget* box, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, static_cast<Qt::Key>(c.toUpper().unicode()),
                            QString(c), Qt::NoModifier);
}

class HistoryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qt_application();
        ASSERT_TRUE(folder.isValid());
        location = database_location(folder.filePath("data")).value();
        ASSERT_TRUE(prepare_database(location).ok());
        main_window = std::make_unique<QWidget>();
        launcher = new ReportLauncher(location, main_window.get());
        // One site under three spellings, in mph and km/h, and a survey elsewhere.
        import("A", "Elm Rd", "06", "MPH", 80);
        import("B", "  ELM   rd", "07", "KPH", 120);
        import("C", "Oak Ave", "08", "MPH", 60);
        import("D",
               "\xC9"
               "cole Rue",
               "09", "MPH", 30);
        import("E", "elm rd", "10", "MPH", 20);
    }
    void TearDown() override {
        wait_until([&] { return launcher->pending() == 0; });
        main_window.reset();
    }

    // A survey of `records` vehicles a minute apart from 06/09/2001 at `hour`:30, its batch
    // 060901-`trailer`, its figures kept as the import keeps them.
    void import(const std::string& trailer, const std::string& place, const std::string& hour,
                const std::string& mode, int records) {
        std::string stream;
        for (int i = 0; i < records; ++i)
            stream += std::to_string(60 * (i + 1)) + (i % 3 == 0 ? ",-," : ",+,") +
                      std::to_string(28 + i % 17) + ",";
        std::string dump = testing_support::survey_dump(stream + "+++*");
        dump.replace(53, 2, hour);
        SurveyHeader header = testing_support::completed_header(dump, trailer);
        header.Input_Location = place;
        header.Combo1 = mode;
        testing_support::RecordingOperator op;
        ASSERT_EQ(
            import_survey(header, dump, location, op, with_kept_figures({}, header, dump)).status,
            ImportStatus::Stored);
    }

    ReportList* list() {
        launcher->open_survey_list();
        auto* found = main_window->findChild<ReportList*>("SurveyReports");
        if (found == nullptr) return nullptr;
        QSignalSpy loaded(found, &ReportList::loaded);
        if (!wait_until([&] { return loaded.count() >= 1; })) return nullptr;
        return found;
    }

    static std::vector<QString> shown_batches(ReportList* list) {
        auto* table = list->findChild<QTableWidget*>("Surveys");
        std::vector<QString> shown;
        for (int row = 0; row < table->rowCount(); ++row)
            if (!table->isRowHidden(row)) shown.push_back(table->item(row, 0)->text());
        return shown;
    }

    static void choose(ReportList* list, const std::vector<QString>& batches) {
        auto* table = list->findChild<QTableWidget*>("Surveys");
        table->clearSelection();
        for (int row = 0; row < table->rowCount(); ++row)
            for (const QString& batch : batches)
                if (table->item(row, 0)->text() == batch)
                    table->selectionModel()->select(
                        table->model()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    HistoryWindow* open_history(ReportList* list) {
        QSignalSpy opened(launcher, &ReportLauncher::history_opened);
        auto* button = list->findChild<QPushButton*>("SiteHistoryButton");
        if (button == nullptr || !button->isEnabled()) return nullptr;
        button->click();
        if (!wait_until([&] { return opened.count() == 1; })) return nullptr;
        return opened.at(0).at(0).value<HistoryWindow*>();
    }

    static std::vector<QString> column(QTableWidget* table, int c) {
        std::vector<QString> cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells.push_back(table->item(row, c)->text());
        return cells;
    }

    QTemporaryDir folder;
    DatabaseLocation location;
    std::unique_ptr<QWidget> main_window;
    ReportLauncher* launcher = nullptr;
};

TEST_F(HistoryWindowTest, TheFilterShowsTheSurveysWhoseLocationOrBatchHoldsWhatIsTyped) {
    ReportList* surveys = list();
    ASSERT_NE(surveys, nullptr);
    auto* filter = surveys->findChild<QLineEdit*>("SurveyFilter");
    ASSERT_NE(filter, nullptr);
    auto* status = surveys->findChild<QLabel*>("SurveysStatus");
    struct Case {
        const char* typed;
        std::vector<QString> shown;
        const char* status;
    };
    const Case cases[] = {
        {"elm", {"060901-E", "060901-B", "060901-A"}, "3 of 5 stored surveys shown"},
        {"ELM   R", {"060901-B"}, "1 of 5 stored surveys shown"},
        {"\xE9"
         "COLE",
         {"060901-D"},
         "1 of 5 stored surveys shown"},
        {"901-c", {"060901-C"}, "1 of 5 stored surveys shown"},
        {"Main St", {}, "0 of 5 stored surveys shown"},
        {"", {"060901-E", "060901-D", "060901-C", "060901-B", "060901-A"}, "5 stored surveys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        filter->clear();
        type_into(filter, QString::fromLatin1(c.typed));
        EXPECT_EQ(shown_batches(surveys), c.shown);
        EXPECT_EQ(status->text(), c.status);
        // What the filter hides is chosen no more: the first survey shown is.
        auto* history = surveys->findChild<QPushButton*>("SiteHistoryButton");
        EXPECT_EQ(history->isEnabled(), !c.shown.empty());
        if (std::string(c.typed) == "elm") keep_picture(surveys, "filtered-list");
    }
}

// A click on a column's heading sorts the list by it, numbers as numbers; what is chosen is
// the survey on the row chosen, however the list is sorted, and the filter still applies.
TEST_F(HistoryWindowTest, TheListSortsByAnyColumn) {
    ReportList* surveys = list();
    ASSERT_NE(surveys, nullptr);
    surveys->show();
    auto* table = surveys->findChild<QTableWidget*>("Surveys");
    // Latest start first, as read.
    EXPECT_EQ(shown_batches(surveys),
              (std::vector<QString>{"060901-E", "060901-D", "060901-C", "060901-B", "060901-A"}));
    QHeaderView* header = table->horizontalHeader();
    auto click_heading = [&](int section) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 4, header->height() / 2));
    };
    click_heading(3);
    const std::vector<QString> by_vehicles = column(table, 3);
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    std::vector<QString> expected{"20", "30", "60", "80", "120"};
    if (!ascending) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(by_vehicles, expected);
    click_heading(3);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(column(table, 3), expected);
    click_heading(2);
    std::vector<QString> locations = column(table, 2);
    std::vector<QString> sorted = locations;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(locations, sorted);
    // The date sorts by the survey's start: back to the order read.
    click_heading(1);
    if (header->sortIndicatorOrder() == Qt::AscendingOrder) click_heading(1);
    EXPECT_EQ(shown_batches(surveys),
              (std::vector<QString>{"060901-E", "060901-D", "060901-C", "060901-B", "060901-A"}));
    click_heading(3);
    choose(surveys, {"060901-C"});
    HistoryWindow* window = open_history(surveys);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Site History - Oak Ave");
    auto* filter = surveys->findChild<QLineEdit*>("SurveyFilter");
    ASSERT_NE(filter, nullptr);
    type_into(filter, QStringLiteral("elm"));
    std::vector<QString> elm = shown_batches(surveys);
    std::vector<QString> elm_expected{"060901-E", "060901-A", "060901-B"};  // 20, 80, 120
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(elm_expected.begin(), elm_expected.end());
    EXPECT_EQ(elm, elm_expected);
}

// Every button of a window of ours is reached from the keyboard: a mnemonic, none twice in one
// window.
void expect_mnemonics(QWidget* window) {
    ASSERT_NE(window, nullptr);
    SCOPED_TRACE(window->objectName().toStdString());
    QSet<QChar> keys;
    static const QRegularExpression key(QStringLiteral("&([^&])"));
    for (QAbstractButton* button : window->findChildren<QPushButton*>()) {
        const QRegularExpressionMatch found = key.match(button->text());
        EXPECT_TRUE(found.hasMatch()) << button->text().toStdString();
        if (!found.hasMatch()) continue;
        const QChar k = found.captured(1).at(0).toLower();
        EXPECT_FALSE(keys.contains(k)) << button->text().toStdString();
        keys.insert(k);
    }
}

TEST_F(HistoryWindowTest, EveryButtonOfTheDocumentWindowsHasAMnemonic) {
    ReportList* surveys = list();
    expect_mnemonics(surveys);
    QSignalSpy reported(launcher, &ReportLauncher::report_opened);
    launcher->open_report("060901-A");
    ASSERT_TRUE(wait_until([&] { return reported.count() == 1; }));
    auto* report = reported.at(0).at(0).value<ReportWindow*>();
    expect_mnemonics(report);
    report->findChild<QPushButton*>("StudyPeriodButton")->click();
    StudyPeriodDialog* period = nullptr;
    ASSERT_TRUE(wait_until([&] { return (period = report->findChild<StudyPeriodDialog*>()); }));
    expect_mnemonics(period);
    period->reject();
    QSignalSpy compared(launcher, &ReportLauncher::comparison_opened);
    launcher->open_comparison("060901-A", "060901-E");
    ASSERT_TRUE(wait_until([&] { return compared.count() == 1; }));
    expect_mnemonics(compared.at(0).at(0).value<CompareWindow*>());
    choose(surveys, {"060901-A"});
    expect_mnemonics(open_history(surveys));
}

TEST_F(HistoryWindowTest, OneSurveyChosenOpensItsSitesHistory) {
    ReportList* surveys = list();
    ASSERT_NE(surveys, nullptr);
    choose(surveys, {"060901-B"});
    HistoryWindow* window = open_history(surveys);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Site History - Elm Rd");
    auto* table = window->findChild<QTableWidget*>("HistorySurveys");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(column(table, 0), (std::vector<QString>{"060901-A", "060901-B", "060901-E"}));
    EXPECT_EQ(column(table, 8), (std::vector<QString>{"mph", "km/h", "mph"}));
    auto* all = window->findChild<QTableWidget*>("HistoryFigures(0)");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(column(all, 2), (std::vector<QString>{"80", "120", "20"}));
    // Batch, first day, vehicles, measured, average daily traffic, mean, p50, p85, unit, over
    // the limit, compliance, few vehicles.
    EXPECT_EQ(column(all, 11), (std::vector<QString>{"no", "no", "yes"}));
    // The charts follow the direction whose figures are shown.
    auto* tabs = window->findChild<QTabWidget*>("HistoryTabs");
    tabs->setCurrentIndex(2);
    EXPECT_EQ(window->charted(), ReportDirection::Approaching);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(window->charted(), ReportDirection::All);
    for (const char* name : {"HistorySpeeds", "HistoryOverLimit", "HistoryVolumes"})
        ASSERT_NE(window->findChild<ReportChart*>(name), nullptr) << name;
    // Within the screen it opens on, whatever the screen.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry())) << window->width();
    keep_picture(window, "window");
}

TEST_F(HistoryWindowTest, SeveralSurveysChosenOpenTheirHistoryWhateverTheirLocations) {
    ReportList* surveys = list();
    ASSERT_NE(surveys, nullptr);
    choose(surveys, {"060901-A", "060901-C", "060901-D"});
    HistoryWindow* window = open_history(surveys);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Site History - 3 Chosen Surveys");
    auto* table = window->findChild<QTableWidget*>("HistorySurveys");
    EXPECT_EQ(column(table, 0), (std::vector<QString>{"060901-A", "060901-C", "060901-D"}));
    auto* notes = window->findChild<QLabel*>("HistoryNotes");
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->text().contains(QString::fromLatin1(
        "The surveys are those chosen, whatever their locations: 3 locations, \"Elm Rd\", \"Oak "
        "Ave\" and \"\xC9"
        "cole Rue\".")))
        << notes->text().toStdString();
}

TEST_F(HistoryWindowTest, SavesItsFilesOffersToOpenThemAndEscClosesIt) {
    ReportList* surveys = list();
    ASSERT_NE(surveys, nullptr);
    choose(surveys, {"060901-A"});
    QPointer<HistoryWindow> window = open_history(surveys);
    ASSERT_NE(window, nullptr);
    window->set_opener([](const QUrl&) { return true; });
    QSignalSpy saved(window.data(), &HistoryWindow::saved);
    const QString pdf = folder.filePath("h.pdf");
    const QString csv = folder.filePath("h.csv");
    const QString book = folder.filePath("h.xlsx");
    window->save_pdf(pdf);
    window->save_csv(csv);
    window->save_workbook(book);
    ASSERT_EQ(saved.count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(saved.at(i).at(0).toBool()) << i;
    EXPECT_EQ(saved.at(0).at(1).toString(), "The history is saved as " + pdf + ".");
    for (const QString& file : {pdf, csv, book})
        EXPECT_GT(QFile(file).size(), 100) << file.toStdString();
    // Each save offers to open its file, in a box that leaves the windows usable.
    const auto offers = window->findChildren<QWidget*>("OpenSaved");
    EXPECT_EQ(offers.size(), 3);
    for (QWidget* offer : offers) offer->close();

    window->activateWindow();
    QTest::keyClick(window->findChild<QTabWidget*>("HistoryTabs"), Qt::Key_Escape);
    EXPECT_TRUE(wait_until([&] { return window.isNull(); }, 5000));
}

// "Compute Summary" of the report window keeps the survey's figures again in the summary's
// transaction, as `quarvo summary` does.
TEST_F(HistoryWindowTest, ComputeSummaryKeepsTheSurveysFiguresAgain) {
    {
        Connection connection = Connection::open(location).value();
        ASSERT_TRUE(remove_kept_figures(connection, "060901-A").ok());
    }
    QSignalSpy opened(launcher, &ReportLauncher::report_opened);
    launcher->open_report("060901-A");
    ASSERT_TRUE(wait_until([&] { return opened.count() == 1; }));
    auto* report = opened.at(0).at(0).value<ReportWindow*>();
    auto* compute = report->findChild<QPushButton*>("ComputeSummary");
    ASSERT_NE(compute, nullptr);
    QSignalSpy computed(report, &ReportWindow::summary_computed);
    compute->click();
    ASSERT_TRUE(wait_until([&] { return computed.count() == 1; }));
    EXPECT_TRUE(computed.at(0).at(0).toBool());
    Connection connection = Connection::open(location).value();
    auto kept = read_kept_figures(connection, {"060901-A"});
    ASSERT_TRUE(kept.ok());
    ASSERT_EQ(kept->count("060901-A"), 1u);
    EXPECT_EQ(kept->at("060901-A").groups[0].vehicles, 80u);
}

}  // namespace
}  // namespace quarvo::testing
