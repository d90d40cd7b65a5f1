/*
 * Shows a site's history as tables and notes in tabs beside three stacked charts. Two shared
 * objects tie the parts together: the history, which is never altered once made but replaced whole
 * when another study period is worked out, and the charted direction, which the tabs write and the
 * charts read as they paint. The constructor must have the history in place before it builds the
 * frame and shows the content. Saving hands over the history held at that moment, so a document
 * follows the period last loaded.
 */
#include "ui/documents/history_window.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "report/history/history_chart_drawing.h"
#include "report/history/history_documents.h"
#include "report/history/history_figures.h"
#include "text/latin1_text.h"
#include "ui/documents/report_chart_widget.h"
#include "ui/documents/report_widgets.h"

namespace quarvo {
namespace {

QStringList headings_of(const HistoryRow& headings) {
    QStringList out;
    for (const std::string& heading : headings) out << from_latin1(heading);
    return out;
}

TextRows text_rows(const std::vector<HistoryRow>& rows) {
    TextRows out;
    for (const HistoryRow& row : rows) {
        std::vector<QString> cells;
        for (const std::string& cell : row) cells.push_back(from_latin1(cell));
        out.push_back(std::move(cells));
    }
    return out;
}

QTableWidget* history_table(const QString& name, const HistoryRow& headings,
                            const std::vector<HistoryRow>& rows, QWidget* parent,
                            const std::vector<int>& left) {
    QTableWidget* table =
        read_only_table(name, headings_of(headings), text_rows(rows), parent, left);
    // The last column would otherwise be stretched over the spare width; with this off it is sized
    // to its contents like the others.
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

QString period_line_of(const SiteHistory& history) {
    // An empty heading means no period was set, and the line then says that whole surveys are
    // used.
    const std::string heading = history_period_heading(history);
    return heading.empty() ? QStringLiteral("Study period: the whole of each survey")
                           : from_latin1(heading);
}

// Designated initializers have to keep the order in which the members are declared.
constexpr DocumentWindow::FrameNames history_frame{.window = "SiteHistory",
                                                   .title = "HistoryTitle",
                                                   .subtitle = "HistorySubtitle",
                                                   .status = "HistoryStatus",
                                                   .close = "CloseHistory",
                                                   .size = QSize(1400, 900)};

}  // namespace

HistoryWindow::HistoryWindow(SiteHistory history, DatabaseLocation location, QWidget* parent)
    : DocumentWindow(history_frame, std::move(location), parent),
      history_(std::make_shared<const SiteHistory>(std::move(history))) {
    // Read through the member from here on: the parameter has been moved from and no longer holds
    // the history.
    const SiteHistory& h = *history_;
    setWindowTitle(h.of_chosen_surveys()
                       ? QStringLiteral("Site History - %1 Chosen Surveys").arg(h.chosen.size())
                       : QStringLiteral("Site History - ") + from_latin1(h.site));
    // The buttons get a function rather than the history itself, so a save after show_period()
    // writes the newly loaded figures and not those the window opened with.
    build_frame(from_latin1(history_title(h)), from_latin1(history_subtitle(h)), {},
                save_buttons<SiteHistory>(history_documents(), [this] { return history_; }));
    // Left to this constructor because virtual calls reach this class's overrides only once the
    // base is built, and those overrides read history_.
    show_content();
}

QString HistoryWindow::period_line_text() const {
    return period_line_of(*history_);
}

QWidget* HistoryWindow::build_content() {
    const SiteHistory& h = *history_;
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("HistoryTabs"));
    tabs->addTab(history_table(QStringLiteral("HistorySurveys"), history_survey_headings(),
                               history_survey_rows(h), tabs, {1, 8, 9}),
                 QStringLiteral("Surveys"));
    // These tabs follow "Surveys" at index 0, so tab n shows report_directions[n - 1]; tab 3, for
    // one, shows report_directions[2]. The tab handler below counts on this order and on the range
    // 1 to 4. A tab put in front, or another number of directions, means changing that range too.
    for (ReportDirection d : report_directions)
        tabs->addTab(
            history_table(QStringLiteral("HistoryFigures(%1)").arg(static_cast<int>(d)),
                          history_group_headings(), history_group_rows(h, d), tabs, {1, 8, 11}),
            from_latin1(h.group_words(d)));
    tabs->addTab(notes_view(QStringLiteral("HistoryNotes"), history_notes(h), tabs),
                 QStringLiteral("Notes"));

    auto* charts = new QWidget(this);
    auto* charts_layout = new QVBoxLayout(charts);
    charts_layout->setContentsMargins(0, 0, 0, 0);
    const std::pair<HistoryChartKind, const char*> kinds[] = {
        {HistoryChartKind::Speeds, "HistorySpeeds"},
        {HistoryChartKind::OverLimit, "HistoryOverLimit"},
        {HistoryChartKind::Volumes, "HistoryVolumes"}};
    std::vector<ReportChart*> drawn;
    for (const auto& [kind, name] : kinds) {
        // Each chart shares ownership of the history it was built with, so that stays alive while
        // the chart can still paint, even after history_ has been replaced. The direction is
        // shared by pointer, so a change of tab is seen at the next paint without building the
        // chart again.
        auto* chart = new ReportChart(
            [shared = history_, charted = charted_, kind = kind](QPainter& painter,
                                                                 const QRectF& area) {
                draw_history_chart(painter, area, kind, *shared, *charted);
            },
            charts);
        chart->setObjectName(QLatin1String(name));
        // Equal stretch factors give the three charts the same share of the height.
        charts_layout->addWidget(chart, 1);
        drawn.push_back(chart);
    }
    // The charts follow the direction whose figures are shown; the surveys and the notes go with
    // all vehicles.
    connect(tabs, &QTabWidget::currentChanged, this, [this, drawn](int tab) {
        *charted_ = tab >= 1 && tab <= 4 ? report_directions[static_cast<std::size_t>(tab - 1)]
                                         : ReportDirection::All;
        // This only schedules a repaint; the new direction is read when each chart draws.
        for (ReportChart* chart : drawn) chart->update();
    });
    *charted_ = ReportDirection::All;

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(tabs);
    splitter->addWidget(charts);
    // At a width of 1400 this gives the tabs 770 and the charts 630.
    splitter->setSizes({width() * 11 / 20, width() * 9 / 20});
    return splitter;
}

void HistoryWindow::show_period(const StudyPeriod& period) {
    // The work gets copies of the location and the period and a share of the current history, and
    // does not use the window, because it runs off the window's thread. The second function takes
    // the result and updates the window.
    work_out_period(
        QStringLiteral("Working the surveys out over the study period..."),
        [location = location(), history = history_, period] {
            // Chosen surveys are loaded again by their own list and not by site, so a new period
            // keeps the same selection.
            return history->of_chosen_surveys()
                       ? load_chosen_history(location, history->chosen, period)
                       : load_site_history(location, history->site, period);
        },
        [this](SiteHistory loaded) {
            // A new object replaces the old one instead of being written into it, so whatever
            // still holds the earlier history goes on reading unchanged figures.
            history_ = std::make_shared<const SiteHistory>(std::move(loaded));
            subtitle()->setText(from_latin1(history_subtitle(*history_)));
        });
}

void HistoryWindow::save(DocumentFormat format, const QString& path) {
    save_document(history_documents().of(format), history_, path);
}

}  // namespace quarvo
