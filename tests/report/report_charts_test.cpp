// Every chart at every size from a narrow window to a wide one: its legend never covers its title
// or its data, and the charts draw something.

#include "report/survey_documents/report_chart_drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <optional>
#include <string>
#include <vector>

#include "report/comparison/comparison_chart_drawing.h"
#include "tests/report/gui_application.h"
#include "tests/report/sample_reports.h"
#include "tests/test_paths.h"

namespace quarvo::testing {
namespace {

void expect_apart(const chart::ChartLayout& layout, const QRectF& area) {
    EXPECT_TRUE(area.contains(layout.title));
    EXPECT_TRUE(area.contains(layout.plot));
    EXPECT_GT(layout.plot.width(), 0);
    EXPECT_GT(layout.plot.height(), 0);
    for (std::size_t i = 0; i < layout.legend.size(); ++i) {
        const QRectF& entry = layout.legend[i];
        EXPECT_TRUE(area.contains(entry)) << "entry " << i;
        EXPECT_FALSE(entry.intersects(layout.title)) << "entry " << i << " over the title";
        EXPECT_FALSE(entry.intersects(layout.plot)) << "entry " << i << " over the data";
        for (std::size_t j = i + 1; j < layout.legend.size(); ++j)
            EXPECT_FALSE(entry.intersects(layout.legend[j])) << "entries " << i << " and " << j;
    }
}

TEST(ReportCharts, LegendsNeverCoverTitlesOrDataAtAnySize) {
    gui_application();
    const SurveyReport worked = worked_report();
    const SurveyReport days = several_days_report();
    const SurveyComparison comparison = compare_surveys(worked_report(), several_days_report());
    struct Chart {
        const char* name;
        const SurveyReport* report;
        std::optional<ReportChartKind> kind;  // none: the comparison's histograms
    };
    const Chart charts[] = {
        {"histogram", &worked, ReportChartKind::SpeedHistogram},
        {"hourly speeds", &worked, ReportChartKind::HourlySpeeds},
        {"days", &days, ReportChartKind::DailyVolume},
        {"average day", &days, ReportChartKind::AverageDay},
        {"compared histograms", nullptr, std::nullopt},
    };
    QImage image(1400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const Chart& c : charts)
        for (int width : {270, 320, 400, 520, 640, 800, 1000, 1400})
            for (int height : {140, 260, 400}) {
                SCOPED_TRACE(::testing::Message() << c.name << " at " << width << "x" << height);
                const QRectF area(0, 0, width, height);
                const auto layout = c.kind ? report_chart_layout(painter, area, *c.kind, *c.report)
                                           : compared_histograms_layout(painter, area, comparison);
                ASSERT_TRUE(layout.has_value());
                expect_apart(*layout, area);
            }
}

// Each axis's title beside its numbers or under its labels: within the chart, clear of the plot,
// the title and the legend.
TEST(ReportCharts, AxisTitlesStandClearOfEverythingElse) {
    gui_application();
    const SurveyReport worked = worked_report();
    const SurveyReport days = several_days_report();
    const SurveyComparison comparison = compare_surveys(worked_report(), several_days_report());
    struct Chart {
        const char* name;
        const SurveyReport* report;
        std::optional<ReportChartKind> kind;
        bool right;  // a speed axis on the right
    };
    const Chart charts[] = {
        {"histogram", &worked, ReportChartKind::SpeedHistogram, false},
        {"hourly speeds", &worked, ReportChartKind::HourlySpeeds, true},
        {"days", &days, ReportChartKind::DailyVolume, false},
        {"average day", &days, ReportChartKind::AverageDay, false},
        {"compared histograms", nullptr, std::nullopt, false},
    };
    QImage image(1400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const Chart& c : charts)
        for (int width : {270, 640, 1400})
            for (int height : {140, 400}) {
                SCOPED_TRACE(::testing::Message() << c.name << " at " << width << "x" << height);
                const QRectF area(0, 0, width, height);
                const auto layout = c.kind ? report_chart_layout(painter, area, *c.kind, *c.report)
                                           : compared_histograms_layout(painter, area, comparison);
                ASSERT_TRUE(layout.has_value());
                EXPECT_EQ(layout->right_title.isEmpty(), !c.right);
                std::vector<QRectF> titles{layout->left_title, layout->bottom_title};
                if (c.right) titles.push_back(layout->right_title);
                for (const QRectF& title : titles) {
                    ASSERT_FALSE(title.isEmpty());
                    EXPECT_TRUE(area.contains(title));
                    EXPECT_FALSE(title.intersects(layout->plot));
                    EXPECT_FALSE(title.intersects(layout->title));
                    for (const QRectF& entry : layout->legend)
                        EXPECT_FALSE(title.intersects(entry));
                }
                // Beside the plot and under it.
                EXPECT_LT(layout->left_title.right(), layout->plot.left());
                EXPECT_GT(layout->bottom_title.top(), layout->plot.bottom());
            }
}

TEST(ReportCharts, ANarrowChartPutsItsLegendUnderItsTitle) {
    gui_application();
    const SurveyReport worked = worked_report();
    QImage image(1400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    const auto wide = report_chart_layout(painter, QRectF(0, 0, 1400, 300),
                                          ReportChartKind::SpeedHistogram, worked);
    const auto narrow = report_chart_layout(painter, QRectF(0, 0, 280, 300),
                                            ReportChartKind::SpeedHistogram, worked);
    ASSERT_TRUE(wide && narrow);
    ASSERT_EQ(wide->legend.size(), 1u);
    // Beside the title where there is room, under it where there is not.
    EXPECT_EQ(wide->legend[0].top(), wide->title.top());
    EXPECT_GE(narrow->legend[0].top(), narrow->title.bottom());
    EXPECT_GT(narrow->plot.top(), wide->plot.top());
}

// Pixels of the drawing that are neither white nor the shade of the hours of few vehicles.
double inked(const QImage& image) {
    std::size_t count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 200;
    return static_cast<double>(count) / (image.width() * image.height());
}

TEST(ReportCharts, EachChartDrawsItsDataOrSaysWhyNot) {
    gui_application();
    const SurveyReport worked = worked_report();
    const SurveyReport days = several_days_report();
    const SurveyReport empty = std::move(ReportBuilder("060901-E", header_row("Elm Rd"))).finish();
    struct Case {
        const char* name;
        const SurveyReport* report;
        ReportChartKind kind;
        double at_least;
    };
    const Case cases[] = {
        {"histogram", &worked, ReportChartKind::SpeedHistogram, 0.05},
        {"hourly speeds", &worked, ReportChartKind::HourlySpeeds, 0.05},
        {"days", &days, ReportChartKind::DailyVolume, 0.05},
        {"average day", &days, ReportChartKind::AverageDay, 0.05},
        // Nothing to draw: the title and why, a little ink only.
        {"no average day", &worked, ReportChartKind::AverageDay, 0.001},
        {"no speeds", &empty, ReportChartKind::SpeedHistogram, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(560, 280, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        draw_report_chart(painter, QRectF(8, 6, 544, 268), c.kind, *c.report);
        painter.end();
        image.save(
            (QString::fromStdString(testing_support::test_path("QUARVO_SHOTS")) + "/chart-%1.png")
                .arg(QString(c.name).replace(' ', '-')));
        EXPECT_GT(inked(image), c.at_least);
        if (c.at_least < 0.01) {
            EXPECT_LT(inked(image), 0.02);
        }
    }
}

}  // namespace
}  // namespace quarvo::testing
