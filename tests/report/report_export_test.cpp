// The report's PDF and CSV files, read back with poppler's tools and as text.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "report/rendering/csv_file.h"
#include "report/survey/report.h"
#include "report/survey/report_figures.h"
#include "report/survey/report_store.h"
#include "report/survey_documents/report_csv.h"
#include "report/survey_documents/report_pdf.h"
#include "tests/file_bytes.h"
#include "tests/report/gui_application.h"
#include "tests/report/sample_reports.h"
#include "tests/test_paths.h"
#include "text/latin1_text.h"

namespace quarvo::testing {
namespace {

using testing_support::file_bytes;

// What pdfinfo says of the file's pages; -1 when it cannot read it.
int pdf_pages(const QString& path) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0) return -1;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// Renders every page as pdftoppm -png -r 60 does, beside the other window shots, for a person
// to look at; returns the pages' images.
std::vector<QImage> rendered(const QString& pdf, const QString& name) {
    const QString prefix =
        QString::fromStdString(testing_support::test_path("QUARVO_SHOTS")) + "/" + name;
    // The pages of an earlier run, which may have had more of them, are not this run's.
    const QDir shots(QFileInfo(prefix).path());
    for (const QString& old : shots.entryList({QFileInfo(prefix).fileName() + "-*.png"}))
        QFile::remove(shots.filePath(old));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {"-png", "-r", "60", pdf, prefix});
    std::vector<QImage> pages;
    if (!render.waitForFinished(60000) || render.exitCode() != 0) return pages;
    for (int page = 1; QFile::exists(prefix + QStringLiteral("-%1.png").arg(page)); ++page)
        pages.emplace_back(prefix + QStringLiteral("-%1.png").arg(page));
    return pages;
}

// Pixels that are neither white nor the light shading of the tables: text, bars and lines.
double inked_share(const QImage& image) {
    std::size_t inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) ++inked;
    return static_cast<double>(inked) / (image.width() * image.height());
}

class ReportExport : public ::testing::Test {
  protected:
    void SetUp() override {
        gui_application();
        ASSERT_TRUE(folder.isValid());
    }
    QString path(const char* name) const { return folder.filePath(QLatin1String(name)); }
    QTemporaryDir folder;
};

struct PdfWord {
    QString text;
    double top = 0;
    double bottom = 0;
};
using PdfPageWords = std::vector<PdfWord>;

// The words of each page with where they stand, as pdftotext -bbox finds them.
std::vector<PdfPageWords> pdf_words(const QString& path) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {"-bbox", path, "-"});
    std::vector<PdfPageWords> pages;
    if (!text.waitForFinished(60000) || text.exitCode() != 0) return pages;
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QString html = QString::fromUtf8(text.readAllStandardOutput());
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.emplace_back();
        } else if (!pages.empty()) {
            QString word = m.captured(3);
            word.replace("&amp;", "&")
                .replace("&lt;", "<")
                .replace("&gt;", ">")
                .replace("&quot;", "\"")
                .replace("&apos;", "'");
            pages.back().push_back({word, m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
    }
    return pages;
}

QString joined(const PdfPageWords& words) {
    QStringList texts;
    for (const PdfWord& w : words) texts << w.text;
    return texts.join(QLatin1Char(' '));
}

// Every page ends with its footer, `title` then "page N of M", M the true count, and no other
// text reaches down into the footer's line.
void expect_true_footers(const std::vector<PdfPageWords>& pages, const QString& title) {
    const QStringList title_words = (title + QLatin1Char(',')).split(QLatin1Char(' '));
    const auto k = static_cast<std::size_t>(title_words.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(::testing::Message() << "page " << p + 1);
        const PdfPageWords& words = pages[p];
        std::optional<std::size_t> at;
        for (std::size_t i = k; i + 3 < words.size(); ++i) {
            bool footer = words[i].text == "page" && words[i + 2].text == "of";
            for (std::size_t w = 0; w < k && footer; ++w)
                footer = words[i - k + w].text == title_words[static_cast<qsizetype>(w)];
            if (footer) at = i;
        }
        ASSERT_TRUE(at.has_value()) << joined(words).toStdString();
        EXPECT_EQ(words[*at + 1].text.toInt(), static_cast<int>(p + 1));
        EXPECT_EQ(words[*at + 3].text.toInt(), static_cast<int>(pages.size()));
        const double footer_top = words[*at].top;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (i + k >= *at && i <= *at + 3) continue;  // the footer itself
            EXPECT_LE(words[i].bottom, footer_top) << words[i].text.toStdString();
        }
    }
}

TEST_F(ReportExport, EveryPageCountedTrulyAndItsTextAboveItsFooter) {
    struct Case {
        const char* name;
        SurveyReport report;
        std::size_t pages_at_least;
        // Texts that must stand on the first page, and on the page of the charts.
        std::vector<QString> first_page;
        std::vector<QString> chart_page;
    };
    // A location of 3,000 characters is wrapped and cut within its room.
    std::string long_location;
    while (long_location.size() < 3000) long_location += "Elm Road north of the school, ";
    const Case cases[] = {
        {"report-worked",
         worked_report(),
         2,
         {"Figures", "Notes", "85th percentile speed"},
         {"Speed histogram", "Vehicles and speeds per clock hour", "p85 (mph)"}},
        {"report-empty",
         std::move(ReportBuilder("060901-E", header_row("Elm Rd"))).finish(),
         1,
         {"There is nothing to report"},
         {}},
        {"report-long-location",
         worked_report(long_location),
         2,
         {"Figures", "Notes", "\u2026"},
         {"Speed histogram"}},
        {"report-several-days",
         several_days_report(),
         3,
         {"Figures"},
         {"Vehicles per day", "Average day over 3 complete days", "average daily 70"}},
        // School hours: the period is said on every page, and its days are Monday's alone.
        {"report-school-hours",
         several_days_report(
             read_study_period({"", "", "07:00-09:00,14:30-16:00", "weekdays", ""}).value()),
         2,
         {"Study period", "Vehicles in the period", "weekdays (Monday to Friday)"},
         {"Vehicles per day"}},
        // The clock note stands on the first page; the gap has a place of its own in the chart.
        {"report-garbled-offset",
         garbled_offset_report(),
         2,
         {"The survey's clock runs over 3473 days", "record 6 in record order", "Figures"},
         {"Vehicles per day", "no vehicle from 06/10/2001 to 12/10/2010 (3471 days)",
          "two or more days without a vehicle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = path(c.name) + ".pdf";
        auto written = write_report_pdf(c.report, pdf);
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        EXPECT_EQ(file_bytes(pdf.toStdString()).substr(0, 5), "%PDF-");
        const std::vector<PdfPageWords> pages = pdf_words(pdf);
        EXPECT_GE(pages.size(), c.pages_at_least);
        EXPECT_EQ(pdf_pages(pdf), static_cast<int>(pages.size()));
        expect_true_footers(pages, from_latin1(report_title(c.report)));
        ASSERT_FALSE(pages.empty());
        for (std::size_t p = 0; p < pages.size() && c.report.period.restricted(); ++p)
            EXPECT_TRUE(joined(pages[p]).startsWith(
                from_latin1(period_heading(c.report)).section(QLatin1Char(' '), 0, 3)))
                << "page " << p + 1 << ": " << joined(pages[p]).left(200).toStdString();
        for (const QString& text : c.first_page)
            EXPECT_TRUE(joined(pages[0]).contains(text)) << text.toStdString();
        // A chart's words stand apart, in no reading order: each must be there, on the first page
        // after the first that holds the chart's title.
        std::size_t chart_page = pages.size() > 1 ? 1 : 0;
        if (!c.chart_page.empty())
            while (chart_page + 1 < pages.size() &&
                   !joined(pages[chart_page]).contains(c.chart_page[0]))
                ++chart_page;
        const QString chart_words = joined(pages[chart_page]);
        for (const QString& text : c.chart_page)
            for (const QString& word : text.split(QLatin1Char(' ')))
                EXPECT_TRUE(chart_words.contains(word))
                    << word.toStdString() << " of " << text.toStdString();
        // The page images, for a person to look at, and something drawn on each. A4 upright,
        // but for a table of many speed classes at the end, on pages turned sideways.
        bool turned = false;
        for (const QImage& page : rendered(pdf, QLatin1String(c.name))) {
            turned = turned || page.width() > page.height();
            EXPECT_EQ(page.width(), turned ? 702 : 496);
            EXPECT_EQ(page.height(), turned ? 496 : 702);
            EXPECT_GT(inked_share(page), 0.001);
        }
    }
    // The page of charts is inked far more than text alone would.
    const std::vector<QImage> pages = rendered(path("report-worked.pdf"), "report-worked");
    ASSERT_GE(pages.size(), 2u);
    EXPECT_GT(inked_share(pages[1]), 2 * inked_share(pages[0]));
}

// The text of the pages as pdftotext gives it, each cell's words together, on one line.
QString pdf_text(const QString& path) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, "-"});
    if (!text.waitForFinished(60000) || text.exitCode() != 0) return {};
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

TEST_F(ReportExport, AGarbledOffsetGivesAReportAsShortAsItsVehicles) {
    const SurveyReport report = garbled_offset_report();
    const QString pdf = path("garbled.pdf");
    const QString csv = path("garbled-figures.csv");
    ASSERT_TRUE(write_report_pdf(report, pdf).ok());
    ASSERT_TRUE(write_figures_csv(report, csv).ok());
    // Before, 1,061 pages and 83 MB of figures: an hour and a day for each of 9.5 years. Its
    // 118 quarter hours by direction and its speed classes are some 30 KB of the figures.
    EXPECT_LE(pdf_pages(pdf), 5);
    EXPECT_LT(file_bytes(csv.toStdString()).size(), 128u * 1024);
    // One row in the hour table (vehicles by direction, then measured) and one in the day table,
    // each with its remark.
    static const QRegularExpression gap_row(QStringLiteral(
        "06/10/2001 to 12/10/2010 0 0 0 0 (0 )?no vehicle from 06/10/2001 to 12/10/2010 "
        "\\(3471 days\\)"));
    const QString text = pdf_text(pdf);
    EXPECT_EQ(text.count(gap_row), 2) << text.toStdString();

    const std::string figures = file_bytes(csv.toStdString());
    for (const char* section : {"Hourly volume", "Hourly speeds", "Daily volume"})
        EXPECT_NE(figures.find(std::string("\r\n") + section +
                               ",No vehicle from 06/10/2001 to 12/10/2010,,3471,days,\r\n"),
                  std::string::npos)
            << section;
    // The days of the gap lie in it: no complete days.
    EXPECT_NE(figures.find("\r\nDaily volume,Complete days,all,0,,\r\n"), std::string::npos);
    EXPECT_NE(figures.find("\r\nDaily volume,Days on the survey's clock,all,3473,,\r\n"),
              std::string::npos);
    EXPECT_NE(figures.find("\r\nNotes,\"The survey's clock runs over 3473 days"),
              std::string::npos);
    // No hour of the days between is written one by one.
    EXPECT_EQ(figures.find("06/10/2001 12:00 AM"), std::string::npos);
    EXPECT_EQ(figures.find("Daily volume,Sun 06/10/2001,"), std::string::npos);
}

TEST_F(ReportExport, AFailedWriteSaysWhere) {
    const QString pdf = path("no folder/report.pdf");
    const QString csv = path("no folder/figures.csv");
    auto written = write_report_pdf(worked_report(), pdf);
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().startsWith("The report cannot be written to " + pdf + ": "))
        << written.error().toStdString();
    auto figures = write_figures_csv(worked_report(), csv);
    ASSERT_FALSE(figures.ok());
    EXPECT_TRUE(figures.error().startsWith("The file " + csv + " cannot be written: "))
        << figures.error().toStdString();
}

TEST(ReportCsv, FieldsAreQuotedAsRfc4180Says) {
    struct Case {
        std::vector<CsvCell> fields;
        std::string record;
    };
    const Case cases[] = {
        {{"060901-A", "35", ""}, "060901-A,35,\r\n"},
        {{"Oak St, north"}, "\"Oak St, north\"\r\n"},
        {{"the \"school\" zone", "x"}, "\"the \"\"school\"\" zone\",x\r\n"},
        {{"two\r\nlines", "line\nfeed"}, "\"two\r\nlines\",\"line\nfeed\"\r\n"},
        {{"Caf\xe9"}, "Caf\xc3\xa9\r\n"},  // Latin-1 in, UTF-8 out
    };
    for (const Case& c : cases) EXPECT_EQ(csv_record(c.fields), c.record);

    const std::pair<QString, QString> paths[] = {
        {"survey.csv", "survey-figures.csv"},
        {"/tmp/out/a.b.csv", "/tmp/out/a.b-figures.csv"},
        {"out/records", "out/records-figures"},
        {"./x.csv", "./x-figures.csv"},
    };
    for (const auto& [records, figures] : paths) EXPECT_EQ(figures_csv_path(records), figures);
}

// A text that a spreadsheet would start a formula with goes out after an apostrophe; a number
// stays the number it is, whatever its sign; a direction's sign alone starts no formula.
TEST(ReportCsv, TextsThatStartAsAFormulaAreWrittenInertAndNumbersStayNumbers) {
    struct Case {
        const char* name;
        CsvCell cell;
        std::string field;  // as the record holds it, CR LF aside
    };
    const Case cases[] = {
        {"an equals sign", "=1+2", "'=1+2"},
        {"a link", "=HYPERLINK(\"http://127.0.0.1/x\",\"y\")",
         "\"'=HYPERLINK(\"\"http://127.0.0.1/x\"\",\"\"y\"\")\""},
        {"a plus", "+1+2", "'+1+2"},
        {"a minus", "-1+2", "'-1+2"},
        {"an at sign", "@SUM(1)", "'@SUM(1)"},
        {"a tab first", "\t=1+2", "'\t=1+2"},
        {"a carriage return first", "\r=1+2", "\"'\r=1+2\""},
        {"a text that reads as a number", "-5", "'-5"},
        {"a formula sign inside", "a=b+c", "a=b+c"},
        {"a blank first", " =1", " =1"},
        {"an empty text", "", ""},
        {"Latin-1 after the apostrophe", "=Caf\xe9", "'=Caf\xc3\xa9"},
        {"a negative number", CsvCell::number("-5"), "-5"},
        {"a signed number", CsvCell::number("+3"), "+3"},
        {"a negative decimal", CsvCell::number("-2.50"), "-2.50"},
        {"an empty number", CsvCell::number(""), ""},
        {"a number column holding a formula", CsvCell::number("=1+2"), "'=1+2"},
        {"a number column holding a signed text", CsvCell::number("-1+2"), "'-1+2"},
        {"a figure in words", CsvCell::number("35 to under 45"), "35 to under 45"},
        {"the approaching sign alone", "+", "+"},
        {"the receding sign alone", "-", "-"},
        {"two signs", "--", "'--"},
        {"an equals sign alone", "=", "'="},
        {"a stored speed", vehicle_field_cell("Speed", "-3"), "-3"},
        {"a stored offset holding a text", vehicle_field_cell("Offset", "@x"), "'@x"},
        {"a stored direction", vehicle_field_cell("Veh_Direction", "-1+2"), "'-1+2"},
        {"a stored null", vehicle_field_cell("Time", std::nullopt), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv_record({c.cell}), c.field + "\r\n");
    }
}

TEST_F(ReportExport, TheFiguresCsvHoldsEveryFigureOfEveryDirection) {
    const QString csv = path("figures.csv");
    ASSERT_TRUE(write_figures_csv(worked_report("Oak St, by the \"school\""), csv).ok());
    const std::string text = file_bytes(csv.toStdString());
    auto has = [&](const std::string& record) {
        return text.find("\r\n" + record + "\r\n") != std::string::npos;
    };
    EXPECT_EQ(text.rfind("Section,Figure,Direction,Value,Unit,Share (%)\r\n", 0), 0u);
    EXPECT_TRUE(has("Survey,Location,,\"Oak St, by the \"\"school\"\"\",,"));
    EXPECT_TRUE(has("Figures,85th percentile speed,all,52,mph,"));
    EXPECT_TRUE(has("Figures,85th percentile speed,?,36,mph,"));
    EXPECT_TRUE(has("Figures,Over the posted limit of 35 mph,+,3,,50.0"));
    // A bin's value is a number of vehicles, without a unit.
    EXPECT_TRUE(has("Speed histogram,over 60 to 65,all,1,,10.0"));
    std::size_t bins = 0;
    for (std::size_t at = text.find("\r\nSpeed histogram,"); at != std::string::npos;
         at = text.find("\r\nSpeed histogram,", at + 1)) {
        const std::string record = text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
        std::vector<std::string> fields;
        for (std::size_t from = 0, comma = 0; comma != std::string::npos; from = comma + 1) {
            comma = record.find(',', from);
            fields.push_back(record.substr(from, comma - from));
        }
        ASSERT_EQ(fields.size(), 6u) << record;
        EXPECT_EQ(fields[4], "") << record;
        ++bins;
    }
    EXPECT_GT(bins, 1u);
    EXPECT_TRUE(has("Hourly volume,06/09/2001 11:00 PM,?,1,,"));
    EXPECT_TRUE(has("Hourly volume,06/10/2001 01:00 AM,all,0,,"));
    EXPECT_TRUE(has("Figures,Busiest clock hour,all,06/10/2001 02:00 AM,,"));
    EXPECT_TRUE(has("Figures,Vehicles in the busiest clock hour,all,3,,"));
    // 28 and 30 from 8:10 PM on, the start at 8:10 PM: a partial hour of few vehicles.
    EXPECT_TRUE(has("Hourly speeds,06/09/2001 08:00 PM: Mean speed,all,29.0,mph,"));
    EXPECT_TRUE(has("Hourly speeds,06/09/2001 08:00 PM: 85th percentile speed,+,30,mph,"));
    EXPECT_TRUE(
        has("Hourly speeds,06/09/2001 08:00 PM: Over the posted limit of 35 mph,all,0,,0.0"));
    EXPECT_TRUE(has("Hourly speeds,06/09/2001 08:00 PM: Fewer than 50 measured,all,yes,,"));
    EXPECT_TRUE(has("Hourly speeds,06/09/2001 08:00 PM: Partial hour,,yes,,"));
    EXPECT_TRUE(has("Hourly speeds,06/09/2001 09:00 PM: Partial hour,,no,,"));
    EXPECT_TRUE(has("Daily volume,Sat 06/09/2001,all,5,,"));
    EXPECT_TRUE(has("Daily volume,Sun 06/10/2001,-,2,,"));
    EXPECT_TRUE(has("Daily volume,Sun 06/10/2001: Partial day,,yes,,"));
    EXPECT_TRUE(has("Daily volume,Complete days,all,0,,"));
    // No line end other than CR LF: every LF follows a CR.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_EQ(text[at - 1], '\r');
}

TEST_F(ReportExport, TheRecordsCsvIsTheBatchAsStored) {
    const DatabaseLocation location = database_location(path("data")).value();
    ASSERT_TRUE(prepare_database(location).ok());
    {
        auto connection = Connection::open(location);
        ASSERT_TRUE(connection.ok());
        SurveyHeader header;
        header.Input_Location = "Oak St, by the \"school\"";
        ASSERT_TRUE(store_header(*connection, header, "060901-A").ok());
        auto table = open_table(*connection, "Veh_Data");
        ASSERT_TRUE(table.ok());
        const std::vector<std::vector<std::optional<std::string>>> rows = {
            {"060901-A", "12", "+", "41", "08:30 AM", "06/09/01"},
            {"060901-A", "5", "-", std::nullopt, "08:30 AM", "06/09/01"},
            {"060901-B", "1", "+", "30", "08:30 AM", "06/09/01"},
        };
        for (const auto& row : rows) {
            table->AddNew();
            for (std::size_t i = 0; i < row.size(); ++i)
                table->Fields(veh_data_fields[i]).Value = row[i];
            ASSERT_TRUE(table->Update().ok());
        }
        ASSERT_TRUE(table->Close().ok());
    }
    const QString csv = path("records.csv");
    auto written = write_records_csv(location, "060901-A", csv);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(*written, 2u);
    EXPECT_EQ(file_bytes(csv.toStdString()),
              "Batch_Number,Offset,Veh_Direction,Speed,Time,Date\r\n"
              "060901-A,5,-,,08:30 AM,06/09/01\r\n"
              "060901-A,12,+,41,08:30 AM,06/09/01\r\n");

    // A database that is not there leaves no file behind.
    const DatabaseLocation nowhere = database_location(path("none")).value();
    auto failed = write_records_csv(nowhere, "060901-A", path("none.csv"));
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().contains("cannot be opened")) << failed.error().toStdString();
    EXPECT_FALSE(QFile::exists(path("none.csv")));
}

}  // namespace
}  // namespace quarvo::testing
