#include "ui/compare_window.h"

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

#include "report/compare_charts.h"
#include "report/compare_exports.h"
#include "report/compare_figures.h"
#include "report/compare_xlsx.h"
#include "text/latin1_text.h"
#include "ui/elided_label.h"
#include "ui/escape_closes.h"
#include "ui/report_chart.h"
#include "ui/report_widgets.h"
#include "ui/screen_fit.h"
#include "ui/study_period_dialog.h"

namespace quarvo {
namespace {

QWidget* surveys_table(const SurveyComparison& c, QWidget* parent) {
    TextRows rows;
    for (const auto& [label, before, after] : compared_survey_lines(c))
        rows.push_back({from_latin1(label), from_latin1(before), from_latin1(after)});
    QTableWidget* table = read_only_table(
        QStringLiteral("ComparedSurveys"),
        {QString(), QStringLiteral("Before"), QStringLiteral("After")}, rows, parent, {1, 2});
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
        const auto g = static_cast<int>(group.direction);
        QTableWidget* table = read_only_table(
            QStringLiteral("Comparison(%1)").arg(g),
            {QStringLiteral("Figure"), QStringLiteral("Before"), QStringLiteral("After"),
             QStringLiteral("After - before (95 % interval)")},
            rows, tabs);
        // The figures' names give way first, so that the differences stay in sight.
        table->horizontalHeader()->setStretchLastSection(false);
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < 4; ++column)
            table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        tabs->addTab(table, from_latin1(std::string(direction_words(group.direction))));
    }
    return tabs;
}

QString period_line_text(const SurveyComparison& c) {
    const std::string heading = period_heading(c.before);
    return heading.empty() ? QStringLiteral("Study period: the whole of each survey")
                           : from_latin1(heading);
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

CompareWindow::CompareWindow(SurveyComparison comparison, DatabaseLocation location,
                             QWidget* parent)
    : QWidget(parent, Qt::Window),
      comparison_(std::make_shared<const SurveyComparison>(std::move(comparison))),
      location_(std::move(location)) {
    const SurveyComparison& c = *comparison_;
    setObjectName(QStringLiteral("Comparison"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Survey Comparison - Batch ") + from_latin1(c.before.batch) +
                   QStringLiteral(" and Batch ") + from_latin1(c.after.batch));

    auto* title = new ElidedLabel(from_latin1(comparison_title(c)), this);
    title->setObjectName(QStringLiteral("ComparisonTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);

    period_line_ = new ElidedLabel(period_line_text(c), this);
    period_line_->setObjectName(QStringLiteral("StudyPeriodLine"));

    status_ = new ElidedLabel(QString(), this);
    status_->setObjectName(QStringLiteral("ComparisonStatus"));
    QPushButton* pdf = button(QStringLiteral("Save PDF..."), QStringLiteral("SavePdf"), this);
    QPushButton* csv = button(QStringLiteral("Save CSV..."), QStringLiteral("SaveCsv"), this);
    QPushButton* workbook =
        button(QStringLiteral("Save Workbook..."), QStringLiteral("SaveWorkbook"), this);
    QPushButton* close = button(QStringLiteral("Close"), QStringLiteral("CloseComparison"), this);
    study_period_ =
        button(QStringLiteral("Study Period..."), QStringLiteral("StudyPeriodButton"), this);
    connect(study_period_, &QPushButton::clicked, this, &CompareWindow::choose_period);
    connect(pdf, &QPushButton::clicked, this, [this] { choose(true); });
    connect(csv, &QPushButton::clicked, this, [this] { choose(false); });
    connect(workbook, &QPushButton::clicked, this, &CompareWindow::choose_workbook);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(study_period_);
    buttons->addWidget(pdf);
    buttons->addWidget(csv);
    buttons->addWidget(workbook);
    buttons->addWidget(close);

    layout_ = new QVBoxLayout(this);
    layout_->addWidget(title);
    layout_->addWidget(period_line_);
    layout_->addLayout(buttons);
    fit_to_screen(*this, QSize(1400, 860));
    close_on_escape(*this);
    content_ = build_content();
    layout_->insertWidget(2, content_, 1);
}

QWidget* CompareWindow::build_content() {
    const SurveyComparison& c = *comparison_;
    auto* figures = new QWidget(this);
    auto* figures_layout = new QVBoxLayout(figures);
    figures_layout->setContentsMargins(0, 0, 0, 0);
    figures_layout->addWidget(surveys_table(c, figures));
    figures_layout->addWidget(group_tabs(c, figures), 3);
    figures_layout->addWidget(notes_view(QStringLiteral("ComparisonNotes"), c.notes, figures), 2);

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
    splitter->setSizes({width() * 3 / 5, width() * 2 / 5});
    return splitter;
}

void CompareWindow::choose_period() {
    open_study_period_dialog(this, comparison_->before.period, [this](const StudyPeriod& period) {
        emit period_chosen(period);
        show_period(period);
    });
}

void CompareWindow::show_period(const StudyPeriod& period) {
    study_period_->setEnabled(false);
    status_->setText(QStringLiteral("Comparing the surveys over the study period..."));
    background_.run(
        this,
        [location = location_, before = comparison_->before.batch, after = comparison_->after.batch,
         period] { return load_comparison(location, before, after, period); },
        [this](Result<SurveyComparison, ReportFailure> loaded) {
            study_period_->setEnabled(true);
            status_->clear();
            if (!loaded) {
                tell_without_blocking(this, from_latin1(loaded.error().message));
                emit period_shown(false);
                return;
            }
            comparison_ = std::make_shared<const SurveyComparison>(std::move(loaded).value());
            QWidget* old = content_;
            content_ = build_content();
            delete layout_->replaceWidget(old, content_);  // the old widget's item, now ours
            delete old;  // at once, so that nothing finds its controls any more
            period_line_->setText(period_line_text(*comparison_));
            emit period_shown(true);
        });
}

QString CompareWindow::suggested_path(const QString& extension) const {
    return export_path(location_.data_dir, QStringLiteral("compare-"),
                       comparison_->before.batch + "-" + comparison_->after.batch, extension);
}

void CompareWindow::choose(bool pdf) {
    const QString path = QFileDialog::getSaveFileName(
        this,
        pdf ? QStringLiteral("Save the comparison as PDF")
            : QStringLiteral("Save the comparison's figures as CSV"),
        suggested_path(pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv")),
        pdf ? QStringLiteral("PDF files (*.pdf)") : QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    pdf ? save_pdf(path) : save_csv(path);
}

void CompareWindow::choose_workbook() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save the comparison as a workbook"),
        suggested_path(QStringLiteral(".xlsx")), QStringLiteral("Workbooks (*.xlsx)"));
    if (!path.isEmpty()) save_workbook(path);
}

void CompareWindow::save_pdf(const QString& path) {
    finish_save(one_file_saved(write_comparison_pdf(*comparison_, path),
                               QStringLiteral("The comparison is saved as "), path,
                               QStringLiteral("Open PDF")));
}

void CompareWindow::save_csv(const QString& path) {
    finish_save(one_file_saved(write_comparison_csv(*comparison_, path),
                               QStringLiteral("The comparison's figures are saved as "), path,
                               QStringLiteral("Open CSV")));
}

void CompareWindow::save_workbook(const QString& path) {
    finish_save(one_file_saved(write_comparison_workbook(*comparison_, path),
                               QStringLiteral("The comparison is saved as a workbook, "), path,
                               QStringLiteral("Open Workbook")));
}

void CompareWindow::finish_save(const SaveOutcome& outcome) {
    show_save_outcome(this, status_, outcome, opener_);
    emit saved(outcome.ok, outcome.message);
}

}  // namespace quarvo
