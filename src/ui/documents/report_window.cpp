/*
 * Shows one survey's report in a window: tabs of tables beside charts, with buttons to save
 * documents and to compute a summary that is not stored. The report is held through report_, a
 * shared pointer to const; it is replaced whole and never altered, so a chart can go on drawing
 * the report it was made with. build_content makes the widgets from report_ and sets tabs_,
 * summary_tab_ and notes_, which compute_summary uses to refresh only the summary tab and the
 * notes. Loading works on copies of location, batch and period, and its callbacks put the new
 * report into report_.
 */
#include "ui/documents/report_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/operator.h"
#include "database/survey_delete.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/kept_survey_figures.h"
#include "report/survey/report_figures.h"
#include "report/survey/report_store.h"
#include "report/survey/weekdays.h"
#include "report/survey_documents/report_chart_drawing.h"
#include "report/survey_documents/report_documents.h"
#include "summary/recompute_summary.h"
#include "text/latin1_text.h"
#include "ui/documents/raw_dump_save.h"
#include "ui/documents/report_chart_widget.h"
#include "ui/documents/report_launcher.h"
#include "ui/documents/report_tables.h"
#include "ui/documents/report_widgets.h"

namespace quarvo {
namespace {

// Each line becomes a row: its label, one cell for each group in index order, and the remark if
// asked for. A caller that passes true must add a heading after those of group_headings.
TextRows figure_rows(const std::vector<FigureLine>& lines, bool remarks = false) {
    TextRows rows;
    for (const FigureLine& line : lines) {
        std::vector<QString> row{from_latin1(line_label(line))};
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(line_cell(line, g)));
        if (remarks) row.push_back(from_latin1(line.remark));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The notes but the clock's, which stands above the tabs, and the few vehicles', which stands
// above the figures.
std::vector<std::string> notes_below_the_clock(const SurveyReport& report) {
    // The two notes are recognised by their whole text, so report_notes must word them exactly as
    // clock_note and few_vehicles_warning do. When one of those is empty it matches only an empty
    // note, and no real note is lost.
    std::vector<std::string> notes = report_notes(report);
    const std::string clock = clock_note(report);
    const std::string few = few_vehicles_warning(report);
    std::erase_if(notes, [&](const std::string& note) { return note == clock || note == few; });
    return notes;
}

// An empty heading means that no study period was set, which is put into words rather than left
// blank.
QString period_line_of(const SurveyReport& report) {
    const std::string heading = period_heading(report);
    return heading.empty() ? QStringLiteral("Study period: the whole survey")
                           : from_latin1(heading);
}

// Joins the notes as notes_view does, so a label refreshed with this text reads like one newly
// built.
QString notes_text(const SurveyReport& report) {
    QStringList notes;
    for (const std::string& note : notes_below_the_clock(report)) notes << from_latin1(note);
    return notes.join(QLatin1Char('\n'));
}

// What the summary's computation tells, kept for the window's thread.
class HeldMessages : public Operator {
  public:
    // Messages are only collected here, in the order they came; compute_summary shows them once
    // the work is back on the window's thread.
    void tell(const std::string& text) override { messages.push_back(text); }
    // Ignored, since the computation runs in the background and must not touch the window.
    void set_pointer(Pointer) override {}
    std::vector<std::string> messages;
};

// The survey, then the figures by direction and the notes, or why there are none.
QWidget* figures_page(const SurveyReport& r, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        labelled_panel(QStringLiteral("Survey"), QStringLiteral("Survey_"), header_lines(r), page));
    // This early return leaves the page without a "Notes" label, so notes_ is null for such a
    // report and has to be tested before use.
    if (r.nothing_to_report()) {
        auto* nothing = new QLabel(from_latin1(nothing_to_report_text(r)), page);
        nothing->setObjectName(QStringLiteral("NothingToReport"));
        nothing->setWordWrap(true);
        layout->addWidget(nothing, 1);
        return page;
    }
    if (const std::string few = few_vehicles_warning(r); !few.empty()) {
        auto* warning = new QLabel(from_latin1(few), page);
        warning->setObjectName(QStringLiteral("FewVehicles"));
        warning->setWordWrap(true);
        QFont bold = warning->font();
        bold.setBold(true);
        warning->setFont(bold);
        layout->addWidget(warning);
    }
    QTableWidget* figures =
        read_only_table(QStringLiteral("Figures"), group_headings(r, QStringLiteral("Figure")),
                        figure_rows(figure_lines(r)), page);
    // Beside the charts at 1024 x 768 every group's column stays in sight.
    fit_columns_to_width(figures, 0.3);
    // Spare height is shared 5 to 2 between the figures and the notes: of 700 pixels about 500 go
    // to the table.
    layout->addWidget(figures, 5);
    layout->addWidget(notes_view(QStringLiteral("Notes"), notes_below_the_clock(r), page), 2);
    return page;
}

// The headways of each direction and the free-flowing vehicles' figures, with what they are.
QWidget* headways_page(const SurveyReport& r, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    QTableWidget* headways =
        read_only_table(QStringLiteral("Headways"), group_headings(r, QStringLiteral("Headways")),
                        figure_rows(headway_lines(r)), page);
    QTableWidget* free = read_only_table(
        QStringLiteral("FreeFlowing"),
        // The headway chosen is the table's first row: a heading that long would not wrap.
        group_headings(r, QStringLiteral("Free-flowing vehicles")), figure_rows(free_flow_lines(r)),
        page);
    // As the figures: every group's column in sight at 1024 x 768, the names wrapped.
    for (QTableWidget* table : {headways, free}) fit_columns_to_width(table, 0.3);
    // The stretches 3, 2 and 1 divide the height between headways, free-flowing vehicles and
    // definitions: of 600 pixels about 300, 200 and 100.
    layout->addWidget(headways, 3);
    layout->addWidget(free, 2);
    layout->addWidget(notes_view(QStringLiteral("HeadwayDefinitions"),
                                 {headway_definition(r), free_flow_definition(r)}, page),
                      1);
    return page;
}

// Turns the table round compared with figure_rows: an hour is a row, its figures are the columns,
// and only the cell of one group is taken from each figure. A row has two cells more than the hour
// has figures, for the label and the remarks, and hourly_speed_headings must give as many
// headings.
TextRows hourly_speed_rows(const std::vector<HourLines>& hours, std::size_t group) {
    TextRows rows;
    for (const HourLines& hour : hours) {
        std::vector<QString> row{from_latin1(hour.label)};
        for (const FigureLine& figure : hour.figures)
            row.push_back(from_latin1(line_cell(figure, group)));
        row.push_back(from_latin1(hour_remarks(hour, group)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The speeds of each clock hour for the direction chosen above the table.
QWidget* hourly_speeds_page(const SurveyReport& r, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    QComboBox* direction = direction_choice(r, QStringLiteral("HourlyDirection"), page);
    QStringList headings;
    for (const std::string& heading : hourly_speed_headings(r)) headings << from_latin1(heading);
    // The lines are worked out once for all groups and shared with the lambda below, so a change
    // of direction needs no report and still works after report_ has been replaced.
    auto hours = std::make_shared<const std::vector<HourLines>>(hourly_speed_lines(r));
    // The remarks are the last column, wherever that is: with 8 headings the index is 7. The same
    // list goes to the first filling and to each refill, which keeps the column left-aligned.
    const std::vector<int> remarks{static_cast<int>(headings.size()) - 1};
    QTableWidget* table = read_only_table(QStringLiteral("HourlySpeeds"), headings,
                                          hourly_speed_rows(*hours, 0), page, remarks);
    // The new rows replace the old ones in the same table, so its headings and its place in the
    // layout stay. With the table as context, the connection ends when the table is deleted.
    QObject::connect(direction, &QComboBox::currentIndexChanged, table, [=](int group) {
        fill_table(table, hourly_speed_rows(*hours, static_cast<std::size_t>(group)), remarks);
    });
    auto* choose = new QHBoxLayout;
    choose->addWidget(new QLabel(QStringLiteral("Vehicles:"), page));
    choose->addWidget(direction);
    choose->addStretch(1);
    layout->addLayout(choose);
    layout->addWidget(table, 1);
    return page;
}

// Every day by direction, the average daily traffic, and the average day.
QWidget* days_page(const SurveyReport& r, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    QStringList headings = group_headings(r, QStringLiteral("Date"));
    headings << QStringLiteral("Remarks");
    // The remark that figure_rows adds last falls under the "Remarks" heading appended above, in
    // the column listed as left-aligned.
    layout->addWidget(read_only_table(QStringLiteral("Days"), headings,
                                      figure_rows(daily_lines(r), true), page, {5}),
                      2);
    QStringList summary;
    for (const auto& [label, value] : daily_summary_lines(r))
        summary << from_latin1(label) + QStringLiteral(": ") + from_latin1(value);
    auto* adt = new QLabel(summary.join(QLatin1Char('\n')), page);
    adt->setObjectName(QStringLiteral("DailySummary"));
    layout->addWidget(adt);
    layout->addWidget(week_parts_label(r, page));
    // Every day's average hour beside those of the weekdays and the weekend days.
    TextRows average;
    // The two lists are matched by position, so entry h must mean the same clock hour in both.
    // values[0] is the group of all vehicles.
    const std::vector<FigureLine> every_day = average_day_lines(r);
    const std::vector<WeekPartHour> week_parts = week_part_hour_lines(r);
    for (std::size_t h = 0; h < every_day.size(); ++h) {
        std::vector<QString> row{from_latin1(every_day[h].label),
                                 from_latin1(every_day[h].values[0])};
        // If the week parts have fewer hours, the row keeps its two cells and the table shows the
        // last two columns empty.
        if (h < week_parts.size()) {
            row.push_back(from_latin1(week_parts[h].weekday));
            row.push_back(from_latin1(week_parts[h].weekend_day));
        }
        average.push_back(std::move(row));
    }
    layout->addWidget(read_only_table(QStringLiteral("AverageDay"),
                                      {QStringLiteral("Average day: clock hour"),
                                       QStringLiteral("Mean vehicles over the complete days"),
                                       QStringLiteral("Weekdays"), QStringLiteral("Weekend days")},
                                      average, page),
                      3);
    return page;
}

// A unit is added to the heading only if the report has one, giving "Speed (km/h)" for km/h and
// plain "Speed" otherwise, without empty brackets. The counts are those of group 0, all vehicles.
QWidget* histogram_table(const SurveyReport& r, QWidget* parent) {
    const QString speed =
        QStringLiteral("Speed") +
        (r.unit.empty() ? QString()
                        : QStringLiteral(" (") + from_latin1(r.unit) + QLatin1Char(')'));
    TextRows rows;
    for (const FigureLine& line : histogram_lines(r))
        rows.push_back({from_latin1(line.label), from_latin1(line_cell(line, 0))});
    return read_only_table(QStringLiteral("HistogramBins"), {speed, QStringLiteral("Vehicles")},
                           rows, parent);
}

// Returns either a table or a label, both under the same object name. build_content and
// compute_summary put the result into the tab without asking which it is.
QWidget* stored_summary_page(const SurveyReport& r, QWidget* parent) {
    const std::vector<StoredSummaryLine> stored = stored_summary_lines(r);
    if (!stored.empty()) {
        TextRows rows;
        for (const StoredSummaryLine& line : stored)
            rows.push_back(
                {from_latin1(line.caption), from_latin1(line.column), from_latin1(line.value)});
        return read_only_table(QStringLiteral("StoredSummary"),
                               {from_latin1(stored_summary_heading), QStringLiteral("Column"),
                                QStringLiteral("Stored value")},
                               rows, parent, {1, 2});
    }
    auto* none = new QLabel(QStringLiteral("No survey summary is stored for this batch."), parent);
    none->setObjectName(QStringLiteral("StoredSummary"));
    none->setAlignment(Qt::AlignCenter);
    return none;
}

// Adds eight tabs, at indices 0 to 7, for every report. Since number and order do not depend on
// the report, build_content can restore the tab shown by its index, and the summary tab it adds
// next gets index 8.
QTabWidget* report_tabs(const SurveyReport& r, QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(QStringLiteral("ReportTabs"));
    tabs->addTab(figures_page(r, tabs), QStringLiteral("Figures"));
    tabs->addTab(headways_page(r, tabs), QStringLiteral("Headways"));
    tabs->addTab(hourly_speeds_page(r, tabs), QStringLiteral("Speeds by hour"));
    tabs->addTab(speed_classes_page(r, tabs), QStringLiteral("Speed classes"));
    tabs->addTab(
        read_only_table(QStringLiteral("HourlyVolume"),
                        group_headings(r, QStringLiteral("Hour")) << QStringLiteral("Remarks"),
                        figure_rows(hourly_lines(r), true), tabs, {5}),
        QStringLiteral("Hourly volume"));
    tabs->addTab(quarter_hours_page(r, tabs), QStringLiteral("Peak hours, 15 minutes"));
    tabs->addTab(days_page(r, tabs), QStringLiteral("Days"));
    tabs->addTab(histogram_table(r, tabs), QStringLiteral("Speed histogram"));
    return tabs;
}

// The histogram, then the speeds through the day, or the days and the average day of a survey
// longer than two days; one above the other, their share of the height the operator's to move.
QWidget* report_charts(const std::shared_ptr<const SurveyReport>& report, QWidget* parent) {
    // The charts are children of the splitter, which places them in the order they are added; none
    // can be dragged down to nothing.
    auto* charts = new QSplitter(Qt::Vertical, parent);
    charts->setObjectName(QStringLiteral("Charts"));
    charts->setChildrenCollapsible(false);
    auto add = [&](const char* name, ReportChartKind kind) {
        // The lambda holds its own copy of the shared pointer, so the report lives as long as a
        // chart may have to paint it, even when the window has moved on to another one.
        auto* chart = new ReportChart(
            [report, kind](QPainter& painter, const QRectF& area) {
                draw_report_chart(painter, area, kind, *report);
            },
            charts);
        chart->setObjectName(QLatin1String(name));
        charts->addWidget(chart);
    };
    add("Histogram", ReportChartKind::SpeedHistogram);
    // A report that shows days gets three charts in all, any other two.
    if (report->shows_days()) {
        add("DailyChart", ReportChartKind::DailyVolume);
        add("AverageDayChart", ReportChartKind::AverageDay);
    } else {
        add("HourlyChart", ReportChartKind::HourlySpeeds);
    }
    return charts;
}

// How the download went and the corrections of the header, an early end in bold.
QLabel* history_label(const SurveyReport& r, QWidget* parent) {
    QStringList lines{from_latin1(download_line(r))};
    for (const std::string& line : correction_lines(r)) lines << from_latin1(line);
    auto* label = new QLabel(lines.join(QLatin1Char('\n')), parent);
    label->setObjectName(QStringLiteral("SurveyHistory"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // download is optional and has to be tested before it is read; without one the text stays in
    // normal weight.
    if (r.download && r.download->ended_early()) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    return label;
}

constexpr DocumentWindow::FrameNames report_frame{.window = "Report",
                                                  .title = "ReportTitle",
                                                  .subtitle = nullptr,
                                                  .status = "ReportStatus",
                                                  .close = "CloseReport",
                                                  .size = QSize(1500, 920)};

}  // namespace

// What the background work hands back to the window. report has three states: empty when no
// summary was stored, an error when it was stored but the report could not be read again, and
// otherwise the new report.
struct ReportWindow::ComputedSummary {
    // Failed until recompute_summary has given its own status.
    RecomputeStatus status = RecomputeStatus::Failed;
    std::vector<std::string> told;
    std::optional<Result<SurveyReport, ReportFailure>> report;
};

ReportWindow::ReportWindow(SurveyReport report, DatabaseLocation location, QWidget* parent)
    : DocumentWindow(report_frame, std::move(location), parent),
      report_(std::make_shared<const SurveyReport>(std::move(report))) {
    // Read from report_ and not from the parameter, which has been moved from by now.
    const SurveyReport& r = *report_;
    setWindowTitle(QStringLiteral("Survey Report - Batch ") + from_latin1(r.batch));
    // The buttons are given a function rather than the report itself, so a save takes the report_
    // of that moment, including one loaded later for another study period.
    std::vector<SaveButton> saves =
        save_buttons<SurveyReport>(report_documents(), [this] { return report_; });
    // The raw dump has its own way of choosing a path and saving, so its button is added by hand.
    // It must be in the list before build_frame receives it.
    saves.push_back({DocumentFormat::RawDump, [this] { choose_dump(); }});
    // A batch stored without its summary (a summary that refused its header, or a survey stored
    // before the summary was kept with it) can have it computed here.
    compute_summary_ =
        build_frame(from_latin1(report_title(r)), QString(),
                    {{"Compute &Summary", "ComputeSummary", [this] { compute_summary(); }}}, saves)
            .front();
    // The button is offered only while no summary is stored; compute_summary and show_period set
    // this again whenever they replace report_.
    compute_summary_->setVisible(!r.stored_summary.has_value());
    // A survey stored by an earlier version has none.
    save_button(DocumentFormat::RawDump)->setEnabled(r.download.has_value());
    // Comes last, when report_, the frame and its buttons are all in place.
    show_content();
}

QString ReportWindow::period_line_text() const {
    return period_line_of(*report_);
}

// Builds a complete new set of widgets from report_ and points tabs_, summary_tab_ and notes_ at
// it. Pointers taken from an earlier content must not be used after this.
QWidget* ReportWindow::build_content() {
    const SurveyReport& r = *report_;
    // A study period keeps the tab that was shown.
    const int tab = tabs_ != nullptr ? tabs_->currentIndex() : 0;
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, content);
    splitter->setChildrenCollapsible(false);
    // Overwrites tabs_, which is why the index of the tab shown was read before; on the first call
    // tabs_ is null and the index 0.
    tabs_ = report_tabs(r, splitter);
    summary_tab_ =
        tabs_->addTab(stored_summary_page(r, tabs_), QStringLiteral("Stored survey summary"));
    // The search goes through all descendants and so reaches the label inside the scroll area. It
    // gives null if the figures page had nothing to report.
    notes_ = tabs_->findChild<QLabel*>(QStringLiteral("Notes"));
    // Has to follow the adding of the summary tab: an index of 8 would not exist before that, and
    // Qt would ignore the call.
    tabs_->setCurrentIndex(tab);
    splitter->addWidget(tabs_);
    splitter->addWidget(report_charts(report_, splitter));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // A clock that runs far past the vehicles is told above everything else.
    if (const std::string clock = clock_note(r); !clock.empty()) {
        auto* note = new QLabel(from_latin1(clock), content);
        note->setObjectName(QStringLiteral("ClockNote"));
        note->setWordWrap(true);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        layout->addWidget(note);
    }
    // Adding the label to the layout makes it a child of content, though it is created with the
    // window as parent, so it is deleted along with the content.
    layout->addWidget(history_label(r, this));
    layout->addWidget(splitter, 1);
    // The starting sizes come from the window's width, as the splitter has not been laid out yet:
    // 1500 gives 900 for the tabs and 600 for the charts. The stretch factors keep about 3 to 2
    // when the window is resized.
    splitter->setSizes({width() * 3 / 5, width() * 2 / 5});
    return content;
}

void ReportWindow::compute_summary() {
    // Disabled until the callback runs, so the button cannot start a second computation meanwhile.
    compute_summary_->setEnabled(false);
    status()->setText(QStringLiteral("Computing the summary..."));
    // The summary is stored, then the report read again to show it as stored.
    background().run(
        this,
        [location = location(), batch = report_->batch, period = report_->period] {
            // This part runs in the background and uses only the copies it captured, never the
            // window or report_.
            ComputedSummary computed;
            HeldMessages told;
            // The survey's kept figures are worked out again in the summary's transaction.
            computed.status = recompute_summary(
                location, batch, told,
                [batch](Connection& c, Operator&) { return keep_survey_figures(c, batch); });
            computed.told = std::move(told.messages);
            if (computed.status == RecomputeStatus::NotStored)
                computed.told.push_back(not_stored_message(batch));
            // The report is read again only after a successful store, over the same study period
            // as the one shown. A failure to read is kept in the result and told by the callback.
            if (computed.status == RecomputeStatus::Stored)
                computed.report.emplace(load_survey_report(location, batch, period));
            return computed;
        },
        [this](ComputedSummary computed) {
            // Enabled again whatever the outcome, so that a failed computation can be repeated.
            compute_summary_->setEnabled(true);
            status()->clear();
            // The first test asks whether the report was read again at all, the second whether
            // that failed. In that case the summary is stored, but the window keeps the report it
            // had.
            if (computed.report && !*computed.report)
                computed.told.push_back(computed.report->error().message);
            for (const std::string& message : computed.told)
                tell_without_blocking(this, from_latin1(message));
            if (computed.report && *computed.report) {
                // The two stars unwrap the optional and then the Result. The charts hold the
                // former report themselves, so replacing the pointer does not take it from under
                // them.
                report_ = std::make_shared<const SurveyReport>(std::move(**computed.report));
                // removeTab takes the page out without deleting it, so the pointer is fetched
                // first and the page deleted below.
                QWidget* old = tabs_->widget(summary_tab_);
                tabs_->removeTab(summary_tab_);
                // Inserted at the index just freed, so summary_tab_ stays right for the next time.
                tabs_->insertTab(summary_tab_, stored_summary_page(*report_, tabs_),
                                 QStringLiteral("Stored survey summary"));
                tabs_->setCurrentIndex(summary_tab_);
                old->deleteLater();
                // The notes may differ now that a summary is stored, so their label gets new text
                // in place; it is null when the report had nothing to show.
                if (notes_ != nullptr) notes_->setText(notes_text(*report_));
                compute_summary_->setVisible(!report_->stored_summary.has_value());
                status()->setText(QStringLiteral("The summary of batch ") +
                                  from_latin1(report_->batch) + QStringLiteral(" is stored."));
            }
            // Emitted for every outcome. It is true as soon as the summary is stored, even if the
            // report could not be read again afterwards.
            emit summary_computed(computed.status == RecomputeStatus::Stored);
        });
}

// The period is captured by copy, since the caller's reference may be gone when the loader runs.
// The batch comes from the report shown, so only the period changes.
void ReportWindow::show_period(const StudyPeriod& period) {
    work_out_period(
        QStringLiteral("Working the report out over the study period..."),
        [location = location(), batch = report_->batch, period] {
            return load_survey_report(location, batch, period);
        },
        [this](SurveyReport loaded) {
            // The charts and tabs made before do not follow this pointer; they show the new report
            // only when build_content makes them anew.
            report_ = std::make_shared<const SurveyReport>(std::move(loaded));
            compute_summary_->setVisible(!report_->stored_summary.has_value());
        });
}

// An empty path means that none was chosen, and nothing is saved.
void ReportWindow::choose_dump() {
    const QString path = choose_dump_path(this, location().data_dir, report_->batch);
    if (!path.isEmpty()) save_dump(path);
}

// Takes the path as given, so a dump can also be saved without the dialog of choose_dump. The
// outcome is passed on through the saved signal, with its message.
void ReportWindow::save_dump(const QString& path) {
    save_dump_in_background(this, status(), background(), location(), report_->batch, path,
                            opener(),
                            [this](bool ok, const QString& message) { emit saved(ok, message); });
}

// The format picks the document and the shared pointer is handed over as it is now, so the
// document is made from the report shown at this moment.
void ReportWindow::save(DocumentFormat format, const QString& path) {
    save_document(report_documents().of(format), report_, path);
}

}  // namespace quarvo
