#include "ui/history_window.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "report/history_charts.h"
#include "report/history_exports.h"
#include "report/history_figures.h"
#include "report/history_xlsx.h"
#include "text/latin1_text.h"
#include "ui/elided_label.h"
#include "ui/escape_closes.h"
#include "ui/report_chart.h"
#include "ui/report_widgets.h"
#include "ui/screen_fit.h"
#include "ui/study_period_dialog.h"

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
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

QString period_line_text(const SiteHistory& history) {
    const std::string heading = history_period_heading(history);
    return heading.empty() ? QStringLiteral("Study period: the whole of each survey")
                           : from_latin1(heading);
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

HistoryWindow::HistoryWindow(SiteHistory history, DatabaseLocation location, QWidget* parent)
    : QWidget(parent, Qt::Window),
      history_(std::make_shared<const SiteHistory>(std::move(history))),
      location_(std::move(location)) {
    setObjectName(QStringLiteral("SiteHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    const SiteHistory& h = *history_;
    setWindowTitle(h.of_chosen_surveys()
                       ? QStringLiteral("Site History - %1 Chosen Surveys").arg(h.chosen.size())
                       : QStringLiteral("Site History - ") + from_latin1(h.site));

    auto* title = new ElidedLabel(from_latin1(history_title(h)), this);
    title->setObjectName(QStringLiteral("HistoryTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    subtitle_ = new ElidedLabel(from_latin1(history_subtitle(h)), this);
    subtitle_->setObjectName(QStringLiteral("HistorySubtitle"));
    period_line_ = new ElidedLabel(period_line_text(h), this);
    period_line_->setObjectName(QStringLiteral("StudyPeriodLine"));

    status_ = new ElidedLabel(QString(), this);
    status_->setObjectName(QStringLiteral("HistoryStatus"));
    study_period_ =
        button(QStringLiteral("Study Period..."), QStringLiteral("StudyPeriodButton"), this);
    QPushButton* pdf = button(QStringLiteral("Save PDF..."), QStringLiteral("SavePdf"), this);
    QPushButton* csv = button(QStringLiteral("Save CSV..."), QStringLiteral("SaveCsv"), this);
    QPushButton* workbook =
        button(QStringLiteral("Save Workbook..."), QStringLiteral("SaveWorkbook"), this);
    QPushButton* close = button(QStringLiteral("Close"), QStringLiteral("CloseHistory"), this);
    connect(study_period_, &QPushButton::clicked, this, &HistoryWindow::choose_period);
    connect(pdf, &QPushButton::clicked, this, [this] {
        choose(QStringLiteral("Save the history as PDF"), QStringLiteral(".pdf"),
               QStringLiteral("PDF files (*.pdf)"), &HistoryWindow::save_pdf);
    });
    connect(csv, &QPushButton::clicked, this, [this] {
        choose(QStringLiteral("Save the history's figures as CSV"), QStringLiteral(".csv"),
               QStringLiteral("CSV files (*.csv)"), &HistoryWindow::save_csv);
    });
    connect(workbook, &QPushButton::clicked, this, [this] {
        choose(QStringLiteral("Save the history as a workbook"), QStringLiteral(".xlsx"),
               QStringLiteral("Workbooks (*.xlsx)"), &HistoryWindow::save_workbook);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    for (QPushButton* b : {study_period_, pdf, csv, workbook, close}) buttons->addWidget(b);

    layout_ = new QVBoxLayout(this);
    layout_->addWidget(title);
    layout_->addWidget(subtitle_);
    layout_->addWidget(period_line_);
    layout_->addLayout(buttons);
    fit_to_screen(*this, QSize(1400, 900));
    close_on_escape(*this);
    content_ = build_content();
    layout_->insertWidget(3, content_, 1);
}

QWidget* HistoryWindow::build_content() {
    const SiteHistory& h = *history_;
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("HistoryTabs"));
    tabs->addTab(history_table(QStringLiteral("HistorySurveys"), history_survey_headings(),
                               history_survey_rows(h), tabs, {1, 8, 9}),
                 QStringLiteral("Surveys"));
    for (ReportDirection d : report_directions)
        tabs->addTab(
            history_table(QStringLiteral("HistoryFigures(%1)").arg(static_cast<int>(d)),
                          history_group_headings(), history_group_rows(h, d), tabs, {1, 7, 9}),
            from_latin1(std::string(direction_words(d))));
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
        auto* chart = new ReportChart(
            [shared = history_, charted = charted_, kind = kind](QPainter& painter,
                                                                 const QRectF& area) {
                draw_history_chart(painter, area, kind, *shared, *charted);
            },
            charts);
        chart->setObjectName(QLatin1String(name));
        charts_layout->addWidget(chart, 1);
        drawn.push_back(chart);
    }
    // The charts follow the direction whose figures are shown; the surveys and the notes go with
    // all vehicles.
    connect(tabs, &QTabWidget::currentChanged, this, [this, drawn](int tab) {
        *charted_ = tab >= 1 && tab <= 4 ? report_directions[static_cast<std::size_t>(tab - 1)]
                                         : ReportDirection::All;
        for (ReportChart* chart : drawn) chart->update();
    });
    *charted_ = ReportDirection::All;

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(tabs);
    splitter->addWidget(charts);
    splitter->setSizes({width() * 11 / 20, width() * 9 / 20});
    return splitter;
}

void HistoryWindow::choose_period() {
    open_study_period_dialog(this, history_->period, [this](const StudyPeriod& period) {
        emit period_chosen(period);
        show_period(period);
    });
}

void HistoryWindow::show_period(const StudyPeriod& period) {
    study_period_->setEnabled(false);
    status_->setText(QStringLiteral("Working the surveys out over the study period..."));
    background_.run(
        this,
        [location = location_, history = history_, period] {
            return history->of_chosen_surveys()
                       ? load_chosen_history(location, history->chosen, period)
                       : load_site_history(location, history->site, period);
        },
        [this](Result<SiteHistory, ReportFailure> loaded) {
            study_period_->setEnabled(true);
            status_->clear();
            if (!loaded) {
                tell_without_blocking(this, from_latin1(loaded.error().message));
                emit period_shown(false);
                return;
            }
            history_ = std::make_shared<const SiteHistory>(std::move(loaded).value());
            QWidget* old = content_;
            content_ = build_content();
            delete layout_->replaceWidget(old, content_);  // the old widget's item, now ours
            delete old;  // at once, so that nothing finds its controls any more
            subtitle_->setText(from_latin1(history_subtitle(*history_)));
            period_line_->setText(period_line_text(*history_));
            emit period_shown(true);
        });
}

QString HistoryWindow::suggested_path(const QString& extension) const {
    return export_path(location_.data_dir, QStringLiteral("history-"),
                       history_->of_chosen_surveys() ? std::string("chosen") : history_->site,
                       extension);
}

void HistoryWindow::choose(const QString& caption, const QString& extension, const QString& filter,
                           void (HistoryWindow::*save)(const QString&)) {
    const QString path =
        QFileDialog::getSaveFileName(this, caption, suggested_path(extension), filter);
    if (!path.isEmpty()) (this->*save)(path);
}

void HistoryWindow::save_pdf(const QString& path) {
    finish_save(one_file_saved(write_history_pdf(*history_, path),
                               QStringLiteral("The history is saved as "), path,
                               QStringLiteral("Open PDF")));
}

void HistoryWindow::save_csv(const QString& path) {
    finish_save(one_file_saved(write_history_csv(*history_, path),
                               QStringLiteral("The history's figures are saved as "), path,
                               QStringLiteral("Open CSV")));
}

void HistoryWindow::save_workbook(const QString& path) {
    finish_save(one_file_saved(write_history_workbook(*history_, path),
                               QStringLiteral("The history is saved as a workbook, "), path,
                               QStringLiteral("Open Workbook")));
}

void HistoryWindow::finish_save(const SaveOutcome& outcome) {
    show_save_outcome(this, status_, outcome, opener_);
    emit saved(outcome.ok, outcome.message);
}

}  // namespace quarvo
