// Surveys downloaded from the sign over real pseudo-terminals and stored from the real window on
// a real SQLite file: how each download ended, as what arrived says, reaches every place that
// lists the surveys (the list of stored surveys, a site's history, a comparison, and their JSON,
// PDF, CSV and workbook files); and the same download stored twice is asked about.

#include <QComboBox>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>

#include "report/survey/download_and_corrections.h"
#include "tests/app/run_binary.h"
#include "tests/file_bytes.h"
#include "tests/ui/download_fixture.h"
#include "tests/workbook_reader.h"
#include "ui/documents/compare_window.h"
#include "ui/documents/history_window.h"
#include "ui/documents/report_launcher.h"
#include "ui/documents/report_list.h"

namespace quarvo::testing {
namespace {

using testing_support::run_quarvo;

class StoredDownloads : public DownloadTest {
  public:
    void SetUp() override {
        DownloadTest::SetUp();
        window->load();
    }
    void TearDown() override {
        if (ReportLauncher* reports = window->report_launcher())
            wait_until([&] { return reports->pending() == 0; });
        DownloadTest::TearDown();
    }

    // The sign sends `sent` on `line`, the cable is pulled once all of it has come, and the
    // operator finishes what arrived.
    void download_and_pull_the_cable(PtyPair& line, const std::string& sent) {
        click("Command7");
        send(line, sent);
        const std::size_t told = op.messages.size();
        line.close_master();
        ASSERT_TRUE(wait_until([&] { return op.messages.size() > told; }));
        process();
    }
    // The header completed, then "Process Data To Database >>".
    void store() {
        control<QLineEdit>("Input_Location")->setText(QStringLiteral("Elm Rd"));
        control<QComboBox>("Input_Direction")->setEditText(QStringLiteral("North"));
        control<QComboBox>("Input_Zone")->setEditText(QStringLiteral("School"));
        click("Command2");
    }
    std::string last_message() const { return op.messages.empty() ? "" : op.messages.back(); }

    QStringList where() const { return {"--data-dir", folder.path()}; }
    // The words of a PDF, every run of blanks and line breaks one space.
    static QString pdf_words(const QString& pdf) {
        QProcess pdftotext;
        pdftotext.start("pdftotext", {pdf, "-"});
        if (!pdftotext.waitForFinished(60000)) return {};
        return QString::fromUtf8(pdftotext.readAllStandardOutput())
            .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    }
    static QJsonObject json_of(const std::string& text) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }
    static std::string text_of(const QString& path) {
        return testing_support::file_bytes(path.toStdString());
    }
    // The texts of a sheet's rows as openpyxl reads them, an empty cell as "".
    static std::vector<std::vector<std::string>> sheet_texts(const QString& workbook,
                                                             const QString& sheet) {
        std::vector<std::vector<std::string>> rows;
        const QJsonObject read =
            testing_support::sheet_named(testing_support::openpyxl_reading(workbook), sheet);
        for (const QJsonValue& row : read["rows"].toArray()) {
            rows.emplace_back();
            for (const QJsonValue& cell : row.toArray())
                rows.back().push_back(
                    cell.isNull() ? std::string() : cell["v"].toVariant().toString().toStdString());
        }
        return rows;
    }
};

// The two surveys of one site: the first sent whole before the cable was pulled, the second cut
// by the pulled cable half way.
TEST_F(StoredDownloads, AWholeDumpIsCompleteAndACutOneIsMarkedEarlyWhereverSurveysAreListed) {
    sign::DumpOptions sign_options;
    sign_options.records = 1000;
    sign_options.month = "11";
    sign_options.day = "28";
    sign_options.year = "23";
    const std::string whole = sign::generate_dump(sign_options).value().text;
    sign_options.seed = 2;
    sign_options.day = "29";
    const std::string cut = sign::generate_dump(sign_options).value().text;

    download_and_pull_the_cable(line1, whole);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(shown("EarlyEndNote"));
    store();
    ASSERT_TRUE(last_message().ends_with(" records added")) << last_message();
    // The pulled cable keeps the port from opening again: the other port takes the next survey.
    click("Command3");
    ASSERT_EQ(last_message(), port_unavailable);
    choose_port(1);
    download_and_pull_the_cable(line2, cut.substr(0, cut.size() * 3 / 5));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(shown("EarlyEndNote"));
    store();
    ASSERT_TRUE(last_message().ends_with(" records added")) << last_message();
    const std::string note = early_end_note("112923-A", "line lost");

    // The list of stored surveys, in the window.
    window->report_launcher()->open_survey_list();
    auto* list = window->findChild<ReportList*>(QStringLiteral("SurveyReports"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 2; }));
    auto* table = list->findChild<QTableWidget*>(QStringLiteral("Surveys"));
    ASSERT_EQ(table->horizontalHeaderItem(4)->text(), QStringLiteral("Download"));
    std::map<std::string, QTableWidgetItem*> download;
    for (int row = 0; row < table->rowCount(); ++row)
        download[table->item(row, 0)->text().toStdString()] = table->item(row, 4);
    ASSERT_EQ(download.size(), 2u);
    EXPECT_EQ(download["112823-A"]->text(), QStringLiteral("complete"));
    EXPECT_FALSE(download["112823-A"]->font().bold());
    EXPECT_EQ(download["112923-A"]->text(), QStringLiteral("ended early (line lost)"));
    EXPECT_TRUE(download["112923-A"]->font().bold());

    // The comparison and the site's history, in their windows.
    ReportLauncher& launcher = *window->report_launcher();
    QSignalSpy compared_window(&launcher, &ReportLauncher::comparison_opened);
    launcher.open_comparison("112823-A", "112923-A");
    ASSERT_TRUE(wait_until([&] { return compared_window.count() == 1; }));
    auto* comparison_window = compared_window.at(0).at(0).value<CompareWindow*>();
    auto* compared_surveys = comparison_window->findChild<QTableWidget*>("ComparedSurveys");
    const int last = compared_surveys->rowCount() - 1;
    EXPECT_EQ(compared_surveys->item(last, 0)->text(), QStringLiteral("Download"));
    EXPECT_EQ(compared_surveys->item(last, 1)->text(), QStringLiteral("complete"));
    EXPECT_EQ(compared_surveys->item(last, 2)->text(), QStringLiteral("ended early (line lost)"));
    EXPECT_TRUE(comparison_window->findChild<QLabel*>("ComparisonNotes")
                    ->text()
                    .contains(QString::fromStdString(note)));
    QSignalSpy history_window(&launcher, &ReportLauncher::history_opened);
    launcher.open_site_history("Elm Rd");
    ASSERT_TRUE(wait_until([&] { return history_window.count() == 1; }));
    auto* site = history_window.at(0).at(0).value<HistoryWindow*>();
    auto* history_surveys = site->findChild<QTableWidget*>("HistorySurveys");
    const int download_column = history_surveys->columnCount() - 1;
    EXPECT_EQ(history_surveys->horizontalHeaderItem(download_column)->text(),
              QStringLiteral("Download"));
    EXPECT_EQ(history_surveys->item(1, download_column)->text(),
              QStringLiteral("ended early (line lost)"));
    EXPECT_TRUE(
        site->findChild<QLabel*>("HistoryNotes")->text().contains(QString::fromStdString(note)));

    // The site's history: its JSON, and the files.
    const auto history = run_quarvo(QStringList{"history", "--location", "Elm Rd"} + where());
    ASSERT_EQ(history.status, 0) << history.err;
    const QJsonArray surveys = json_of(history.out)["surveys"].toArray();
    ASSERT_EQ(surveys.size(), 2);
    EXPECT_EQ(surveys[0]["batch"].toString(), "112823-A");
    EXPECT_EQ(surveys[0]["download"].toObject(),
              (QJsonObject{{"ended_early", false}, {"reason", QJsonValue()}}));
    EXPECT_EQ(surveys[1]["download"].toObject(),
              (QJsonObject{{"ended_early", true}, {"reason", "line lost"}}));
    const QString h = folder.path() + "/history";
    ASSERT_EQ(run_quarvo(QStringList{"history", "--location", "Elm Rd", "--pdf", h + ".pdf",
                                     "--csv", h + ".csv", "--xlsx", h + ".xlsx"} +
                         where())
                  .status,
              0);
    const QString history_pdf = pdf_words(h + ".pdf");
    EXPECT_TRUE(history_pdf.contains(QString::fromStdString(note))) << history_pdf.toStdString();
    const std::string history_csv = text_of(h + ".csv");
    EXPECT_TRUE(history_csv.starts_with("Batch,") &&
                history_csv.find(",Study period,Download\r\n") != std::string::npos)
        << history_csv.substr(0, 300);
    EXPECT_NE(history_csv.find("112923-A,Elm Rd,"), std::string::npos);
    EXPECT_NE(history_csv.find(",the whole survey,ended early (line lost)\r\n"), std::string::npos);
    EXPECT_NE(history_csv.find(",the whole survey,complete\r\n"), std::string::npos);
    const auto history_rows = sheet_texts(h + ".xlsx", "Surveys");
    ASSERT_EQ(history_rows.size(), 3u);
    EXPECT_EQ(history_rows[0].back(), "Download");
    EXPECT_EQ(history_rows[1].back(), "complete");
    EXPECT_EQ(history_rows[2].back(), "ended early (line lost)");
    bool noted = false;
    for (const auto& row : sheet_texts(h + ".xlsx", "Notes"))
        noted = noted || (!row.empty() && row.front() == note);
    EXPECT_TRUE(noted);

    // The comparison, before against after: its JSON, and the files.
    const auto compared = run_quarvo(QStringList{"compare", "112823-A", "112923-A"} + where());
    ASSERT_EQ(compared.status, 0) << compared.err;
    const QJsonObject comparison = json_of(compared.out);
    EXPECT_FALSE(comparison["before"]["download"]["ended_early"].toBool());
    EXPECT_EQ(comparison["after"]["download"]["ended_early"], QJsonValue(true));
    EXPECT_EQ(comparison["after"]["download"]["reason"], QJsonValue("line lost"));
    EXPECT_EQ(comparison["notes"][1], QJsonValue(QString::fromStdString(note)));
    const QString c = folder.path() + "/compare";
    ASSERT_EQ(run_quarvo(QStringList{"compare", "112823-A", "112923-A", "--pdf", c + ".pdf",
                                     "--csv", c + ".csv", "--xlsx", c + ".xlsx"} +
                         where())
                  .status,
              0);
    const QString compare_pdf = pdf_words(c + ".pdf");
    EXPECT_TRUE(compare_pdf.contains("Download complete ended early (line lost)"))
        << compare_pdf.toStdString();
    EXPECT_TRUE(compare_pdf.contains(QString::fromStdString(note)));
    const std::string compare_csv = text_of(c + ".csv");
    EXPECT_NE(compare_csv.find("Surveys,Download,,complete,ended early (line lost),,,,\r\n"),
              std::string::npos)
        << compare_csv.substr(0, 600);
    EXPECT_NE(compare_csv.find("Notes," + note + ",,,,,,,\r\n"), std::string::npos);
    bool listed = false;
    for (const auto& row : sheet_texts(c + ".xlsx", "Surveys"))
        listed = listed ||
                 row == std::vector<std::string>{"Download", "complete", "ended early (line lost)"};
    EXPECT_TRUE(listed);
}

// The same download, stored again under another trailer letter, would count twice: the window
// asks, No the default, and stores it only on Yes.
TEST_F(StoredDownloads, TheSameDownloadStoredAgainIsAskedAboutFirst) {
    click("Command7");
    send(line1, generated_dump(400));
    process();
    store();
    ASSERT_TRUE(last_message().ends_with(" records added")) << last_message();
    const std::size_t told = op.messages.size();
    // Pressed again: the batch number is stored already.
    click("Command2");
    EXPECT_EQ(last_message(),
              "Duplicate Batch Number found. Select a higher letter for the "
              "Batch Number and try again.");
    EXPECT_TRUE(op.questions.empty());

    control<QComboBox>("Trailer_code")->setCurrentIndex(1);
    window->compose_batch_number();
    op.answers = {false};
    click("Command2");
    const std::string question =
        "This download is already stored as batch 112823-A. Store it "
        "again as 112823-B?";
    EXPECT_EQ(op.questions, std::vector<std::string>{question});
    EXPECT_EQ(op.messages.size(), told + 1) << "nothing more than the duplicate";
    window->report_launcher()->open_survey_list();
    auto* list = window->findChild<ReportList*>(QStringLiteral("SurveyReports"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wait_until([&] { return list->surveys().size() == 1; }));

    op.answers = {true};
    click("Command2");
    EXPECT_EQ(op.questions, (std::vector<std::string>{question, question}));
    EXPECT_TRUE(last_message().ends_with(" records added")) << last_message();
    list->reload();
    EXPECT_TRUE(wait_until([&] { return list->surveys().size() == 2; }));
}

}  // namespace
}  // namespace quarvo::testing
