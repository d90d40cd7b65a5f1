/*
 * Shows two surveys side by side and saves the comparison as documents. The constructor moves the
 * comparison into a shared constant object, then has the base class lay out the frame and put the
 * content from build_content() into it. Both the content and the saves read that one object. A new
 * study period loads a second comparison in the background, swaps the pointer and has the content
 * built again, so a loaded comparison is replaced whole and not altered in place.
 */
#include "ui/documents/compare_window.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "report/comparison/comparison_chart_drawing.h"
#include "report/comparison/comparison_documents.h"
#include "report/comparison/comparison_figures.h"
#include "text/latin1_text.h"
#include "ui/documents/report_chart_widget.h"
#include "ui/documents/report_widgets.h"

namespace quarvo {
namespace {

// Turns each compared line into a row of label, before and after; the first column's heading is
// left empty because the labels speak for themselves.
QWidget* surveys_table(const SurveyComparison& c, QWidget* parent) {
    TextRows rows;
    for (const auto& [label, before, after] : compared_survey_lines(c))
        rows.push_back({from_latin1(label), from_latin1(before), from_latin1(after)});
    QTableWidget* table = read_only_table(
        QStringLiteral("ComparedSurveys"),
        {QString(), QStringLiteral("Before"), QStringLiteral("After")}, rows, parent, {1, 2});
    fit_columns_to_width(table, 0.25);
    // The height is capped at the rows plus one more for the header, with 8 pixels to spare, so
    // the layout gives further height to the tabs and notes. Four rows of 30 pixels give 30 * 5 +
    // 8 = 158.
    table->setMaximumHeight(
        table->verticalHeader()->defaultSectionSize() * (static_cast<int>(rows.size()) + 1) + 8);
    return table;
}

// A tab for all vehicles and one for each direction, the figures of both surveys side by side.
QTabWidget* group_tabs(const SurveyComparison& c, QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(QStringLiteral("ComparisonTabs"));
    for (const GroupComparisonLines& group : comparison_lines(c)) {
        TextRows rows;
        for (const ComparisonLine& line : group.lines)
            rows.push_back({from_latin1(comparison_label(line)), from_latin1(line.before),
                            from_latin1(line.after), from_latin1(difference_cell(line))});
        // The direction's number makes the object name differ from tab to tab: a direction of
        // value 1 gives "Comparison(1)".
        const auto g = static_cast<int>(group.direction);
        QTableWidget* table = read_only_table(
            QStringLiteral("Comparison(%1)").arg(g),
            {QStringLiteral("Figure"), QStringLiteral("Before"), QStringLiteral("After"),
             QStringLiteral("After - before (95 % interval)")},
            rows, tabs);
        // The figures' names give way first, wrapped, so that the differences stay in sight.
        fit_columns_to_width(table, 0.3);
        tabs->addTab(table, from_latin1(c.group_words(group.direction)));
    }
    return tabs;
}

// The heading comes from the earlier survey alone. An empty one means that no period was chosen,
// which is then said in words so that the line is not left blank.
QString period_line_of(const SurveyComparison& c) {
    const std::string heading = period_heading(c.before);
    return heading.empty() ? QStringLiteral("Study period: the whole of each survey")
                           : from_latin1(heading);
}

// With a null subtitle build_frame() makes no subtitle label, so the empty subtitle text the
// constructor passes is not used.
constexpr DocumentWindow::FrameNames comparison_frame{.window = "Comparison",
                                                      .title = "ComparisonTitle",
                                                      .subtitle = nullptr,
                                                      .status = "ComparisonStatus",
                                                      .close = "CloseComparison",
                                                      .size = QSize(1400, 860)};

}  // namespace

// The frame is built here and not in the base constructor, because build_frame() calls
// period_line_text() and show_content() calls build_content(). Both are virtual and read
// comparison_, which must be set by then.
CompareWindow::CompareWindow(SurveyComparison comparison, DatabaseLocation location,
                             QWidget* parent)
    : DocumentWindow(comparison_frame, std::move(location), parent),
      comparison_(std::make_shared<const SurveyComparison>(std::move(comparison))) {
    const SurveyComparison& c = *comparison_;
    setWindowTitle(QStringLiteral("Survey Comparison - Batch ") + from_latin1(c.before.batch) +
                   QStringLiteral(" and Batch ") + from_latin1(c.after.batch));
    // The save buttons ask for comparison_ at each click instead of keeping the pointer of today,
    // so a save after a change of period writes the comparison then on the screen.
    build_frame(
        from_latin1(comparison_title(c)), QString(), {},
        save_buttons<SurveyComparison>(comparison_documents(), [this] { return comparison_; }));
    show_content();
}

QString CompareWindow::period_line_text() const {
    return period_line_of(*comparison_);
}

// Runs once from the constructor and again after each new period, so whatever depends on the
// period has to be made here from comparison_.
QWidget* CompareWindow::build_content() {
    const SurveyComparison& c = *comparison_;
    auto* figures = new QWidget(this);
    auto* figures_layout = new QVBoxLayout(figures);
    figures_layout->setContentsMargins(0, 0, 0, 0);
    figures_layout->addWidget(surveys_table(c, figures));
    // Stretch factors of 3 and 2 share the spare height between the tabs and the notes.
    figures_layout->addWidget(group_tabs(c, figures), 3);
    figures_layout->addWidget(notes_view(QStringLiteral("ComparisonNotes"), c.notes, figures), 2);

    // The chart holds its own share of the comparison, so its painting does not depend on
    // comparison_ still pointing to the same object.
    auto* chart = new ReportChart(
        [shared = comparison_](QPainter& painter, const QRectF& area) {
            draw_compared_histograms(painter, area, *shared);
        },
        this);
    chart->setObjectName(QStringLiteral("ComparedHistograms"));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(figures);
    splitter->addWidget(chart);
    // The figures start with three fifths of the width and the chart with two: 840 and 560 pixels
    // at a width of 1400.
    splitter->setSizes({width() * 3 / 5, width() * 2 / 5});
    return splitter;
}

// The location, both batches and the period are copied into the loading function, which runs off
// the window's thread and so must not read the window's members. The second function only swaps
// the pointer; work_out_period() calls it after a successful load, just before it rebuilds the
// content. If the load fails, the old comparison stays.
void CompareWindow::show_period(const StudyPeriod& period) {
    work_out_period(
        QStringLiteral("Comparing the surveys over the study period..."),
        [location = location(), before = comparison_->before.batch,
         after = comparison_->after.batch,
         period] { return load_comparison(location, before, after, period); },
        [this](SurveyComparison loaded) {
            comparison_ = std::make_shared<const SurveyComparison>(std::move(loaded));
        });
}

void CompareWindow::save(DocumentFormat format, const QString& path) {
    save_document(comparison_documents().of(format), comparison_, path);
}

}  // namespace quarvo
