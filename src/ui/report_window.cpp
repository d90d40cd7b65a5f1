#include "ui/report_window.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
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

#include "database/latin1_text.h"
#include "dump/operator.h"
#include "report/report_csv.h"
#include "report/report_figures.h"
#include "report/report_pdf.h"
#include "report/report_store.h"
#include "summary/recompute_summary.h"
#include "ui/report_chart.h"
#include "ui/report_launcher.h"

namespace quarvo {
namespace {

// A read-only table; the first column is left-aligned, the others right-aligned like numbers.
QTableWidget* table(const QString& name, const QStringList& headings,
                    const std::vector<std::vector<QString>>& rows, QWidget* parent) {
    auto* t =
        new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headings.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setAlternatingRowColors(true);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            t->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->resizeColumnsToContents();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QStringList group_headings(const QString& first) {
    QStringList headings{first};
    for (ReportDirection d : report_directions)
        headings << from_latin1(std::string(direction_words(d)));
    return headings;
}

std::vector<std::vector<QString>> figure_rows(const std::vector<FigureLine>& lines) {
    std::vector<std::vector<QString>> rows;
    for (const FigureLine& line : lines) {
        std::vector<QString> row{from_latin1(line_label(line))};
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(line_cell(line, g)));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::vector<QString>> labelled_rows(const std::vector<LabelledText>& lines) {
    std::vector<std::vector<QString>> rows;
    rows.reserve(lines.size());
    for (const auto& [label, value] : lines)
        rows.push_back({from_latin1(label), from_latin1(value)});
    return rows;
}

QString notes_text(const SurveyReport& report) {
    QStringList notes;
    for (const std::string& note : report_notes(report)) notes << from_latin1(note);
    return notes.join(QLatin1Char('\n'));
}

// What the summary's computation tells, kept for the window's thread.
class HeldMessages : public Operator {
  public:
    void tell(const std::string& text) override { messages.push_back(text); }
    void set_pointer(Pointer) override {}
    std::vector<std::string> messages;
};

// The survey as its Header row has it, in two columns of labelled values.
QWidget* survey_panel(const SurveyReport& r, QWidget* parent) {
    auto* survey = new QWidget(parent);
    survey->setObjectName(QStringLiteral("Survey"));
    auto* grid = new QGridLayout(survey);
    grid->setContentsMargins(0, 0, 0, 0);
    const std::vector<LabelledText> header = header_lines(r);
    const std::size_t half = (header.size() + 1) / 2;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const int row = static_cast<int>(i % half);
        const int column = i < half ? 0 : 2;
        auto* label = new QLabel(from_latin1(header[i].first) + QLatin1Char(':'), survey);
        auto* value = new QLabel(from_latin1(header[i].second), survey);
        value->setObjectName(QStringLiteral("Survey_") + from_latin1(header[i].first));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, column);
        grid->addWidget(value, row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return survey;
}

// The survey, then the figures by direction and the notes, or why there are none.
QWidget* figures_page(const SurveyReport& r, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(survey_panel(r, page));
    if (r.nothing_to_report()) {
        auto* nothing = new QLabel(from_latin1(nothing_to_report_message(r.batch)), page);
        nothing->setObjectName(QStringLiteral("NothingToReport"));
        nothing->setWordWrap(true);
        layout->addWidget(nothing, 1);
        return page;
    }
    layout->addWidget(table(QStringLiteral("Figures"), group_headings(QStringLiteral("Figure")),
                            figure_rows(figure_lines(r)), page),
                      5);
    auto* notes_label = new QLabel(notes_text(r), page);
    notes_label->setObjectName(QStringLiteral("Notes"));
    notes_label->setWordWrap(true);
    layout->addWidget(notes_label);
    return page;
}

QWidget* histogram_table(const SurveyReport& r, QWidget* parent) {
    const QString speed =
        QStringLiteral("Speed") +
        (r.unit.empty() ? QString()
                        : QStringLiteral(" (") + from_latin1(r.unit) + QLatin1Char(')'));
    std::vector<std::vector<QString>> rows;
    for (const FigureLine& line : histogram_lines(r))
        rows.push_back({from_latin1(line.label), from_latin1(line_cell(line, 0))});
    return table(QStringLiteral("HistogramBins"), {speed, QStringLiteral("Vehicles")}, rows,
                 parent);
}

QTabWidget* report_tabs(const SurveyReport& r, QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(QStringLiteral("ReportTabs"));
    tabs->addTab(figures_page(r, tabs), QStringLiteral("Figures"));
    tabs->addTab(table(QStringLiteral("HourlyVolume"), group_headings(QStringLiteral("Hour")),
                       figure_rows(hourly_lines(r)), tabs),
                 QStringLiteral("Hourly volume"));
    tabs->addTab(histogram_table(r, tabs), QStringLiteral("Speed histogram"));
    return tabs;
}

QWidget* report_charts(const std::shared_ptr<const SurveyReport>& report, QWidget* parent) {
    auto* charts = new QWidget(parent);
    auto* layout = new QVBoxLayout(charts);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* histogram = new ReportChart(ReportChart::Kind::Histogram, report, charts);
    histogram->setObjectName(QStringLiteral("Histogram"));
    auto* hourly = new ReportChart(ReportChart::Kind::Hourly, report, charts);
    hourly->setObjectName(QStringLiteral("HourlyChart"));
    layout->addWidget(histogram);
    layout->addWidget(hourly);
    return charts;
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

struct ReportWindow::ComputedSummary {
    RecomputeStatus status = RecomputeStatus::Failed;
    std::vector<std::string> told;
    std::optional<Result<SurveyReport, ReportFailure>> report;
};

ReportWindow::ReportWindow(SurveyReport report, DatabaseLocation location, QWidget* parent)
    : QWidget(parent, Qt::Window),
      report_(std::make_shared<const SurveyReport>(std::move(report))),
      location_(std::move(location)) {
    const SurveyReport& r = *report_;
    setObjectName(QStringLiteral("Report"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Survey Report - Batch ") + from_latin1(r.batch));
    resize(1280, 780);

    auto* title = new QLabel(from_latin1(report_title(r)), this);
    title->setObjectName(QStringLiteral("ReportTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tabs_ = report_tabs(r, splitter);
    summary_tab_ = tabs_->addTab(stored_summary_page(), QStringLiteral("Stored survey summary"));
    notes_ = tabs_->findChild<QLabel*>(QStringLiteral("Notes"));
    splitter->addWidget(tabs_);
    splitter->addWidget(report_charts(report_, splitter));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({780, 480});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(splitter, 1);
    layout->addLayout(build_buttons());
}

QHBoxLayout* ReportWindow::build_buttons() {
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ReportStatus"));
    QPushButton* save_pdf_button =
        button(QStringLiteral("Save PDF..."), QStringLiteral("SavePdf"), this);
    save_csv_ = button(QStringLiteral("Save CSV..."), QStringLiteral("SaveCsv"), this);
    QPushButton* close_button =
        button(QStringLiteral("Close"), QStringLiteral("CloseReport"), this);
    // A batch stored without its summary (a summary that refused its header, or a survey stored
    // before the summary was kept with it) can have it computed here.
    compute_summary_ =
        button(QStringLiteral("Compute Summary"), QStringLiteral("ComputeSummary"), this);
    compute_summary_->setVisible(!report_->stored_summary.has_value());
    connect(compute_summary_, &QPushButton::clicked, this, &ReportWindow::compute_summary);
    connect(save_pdf_button, &QPushButton::clicked, this, &ReportWindow::choose_pdf);
    connect(save_csv_, &QPushButton::clicked, this, &ReportWindow::choose_csv);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(compute_summary_);
    buttons->addWidget(save_pdf_button);
    buttons->addWidget(save_csv_);
    buttons->addWidget(close_button);
    return buttons;
}

QWidget* ReportWindow::stored_summary_page() {
    const std::vector<LabelledText> stored = stored_summary_lines(*report_);
    if (!stored.empty())
        return table(QStringLiteral("StoredSummary"),
                     {QStringLiteral("Stored survey summary"), QStringLiteral("Value")},
                     labelled_rows(stored), tabs_);
    auto* none = new QLabel(QStringLiteral("No survey summary is stored for this batch."), tabs_);
    none->setObjectName(QStringLiteral("StoredSummary"));
    none->setAlignment(Qt::AlignCenter);
    return none;
}

void ReportWindow::compute_summary() {
    compute_summary_->setEnabled(false);
    status_->setText(QStringLiteral("Computing the summary..."));
    // The summary is stored, then the report read again to show it as stored.
    background_.run(
        this,
        [location = location_, batch = report_->batch] {
            ComputedSummary computed;
            HeldMessages told;
            computed.status = recompute_summary(location, batch, told);
            computed.told = std::move(told.messages);
            if (computed.status == RecomputeStatus::NotStored)
                computed.told.push_back(not_stored_message(batch));
            if (computed.status == RecomputeStatus::Stored)
                computed.report.emplace(load_survey_report(location, batch));
            return computed;
        },
        [this](ComputedSummary computed) {
            compute_summary_->setEnabled(true);
            status_->clear();
            if (computed.report && !*computed.report)
                computed.told.push_back(computed.report->error().message);
            for (const std::string& message : computed.told)
                tell_without_blocking(this, from_latin1(message));
            if (computed.report && *computed.report) {
                report_ = std::make_shared<const SurveyReport>(std::move(**computed.report));
                QWidget* old = tabs_->widget(summary_tab_);
                tabs_->removeTab(summary_tab_);
                tabs_->insertTab(summary_tab_, stored_summary_page(),
                                 QStringLiteral("Stored survey summary"));
                tabs_->setCurrentIndex(summary_tab_);
                old->deleteLater();
                if (notes_ != nullptr) notes_->setText(notes_text(*report_));
                compute_summary_->setVisible(!report_->stored_summary.has_value());
                status_->setText(QStringLiteral("The summary of batch ") +
                                 from_latin1(report_->batch) + QStringLiteral(" is stored."));
            }
            emit summary_computed(computed.status == RecomputeStatus::Stored);
        });
}

QString ReportWindow::suggested_path(const QString& extension) const {
    QString batch = from_latin1(report_->batch);
    // A batch number is a date stamp and a letter; anything else would not make a file name.
    for (QChar& c : batch)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
    return QDir(location_.data_dir).filePath(QStringLiteral("report-") + batch + extension);
}

void ReportWindow::choose_pdf() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save the report as PDF"), suggested_path(QStringLiteral(".pdf")),
        QStringLiteral("PDF files (*.pdf)"));
    if (!path.isEmpty()) save_pdf(path);
}

void ReportWindow::choose_csv() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save the vehicle records as CSV"),
        suggested_path(QStringLiteral(".csv")), QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty()) save_csv(path);
}

void ReportWindow::save_pdf(const QString& path) {
    auto written = write_report_pdf(*report_, path);
    if (!written) return finish_save(false, from_latin1(written.error()));
    finish_save(true, QStringLiteral("The report is saved as ") + QDir::toNativeSeparators(path) +
                          QLatin1Char('.'));
}

void ReportWindow::save_csv(const QString& path) {
    save_csv_->setEnabled(false);
    status_->setText(QStringLiteral("Writing the vehicle records..."));
    background_.run(
        this,
        [location = location_, batch = report_->batch, path] {
            return write_records_csv(location, batch, path);
        },
        [this, path](Result<std::size_t, std::string> records) {
            save_csv_->setEnabled(true);
            if (!records) return finish_save(false, from_latin1(records.error()));
            const QString figures = figures_csv_path(path);
            auto written = write_figures_csv(*report_, figures);
            if (!written) return finish_save(false, from_latin1(written.error()));
            finish_save(
                true, QStringLiteral("%1 vehicle records are saved as %2 and the figures "
                                     "as %3.")
                          .arg(*records)
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(figures)));
        });
}

void ReportWindow::finish_save(bool ok, const QString& message) {
    status_->setText(ok ? message : QString());
    if (!ok) tell_without_blocking(this, message);
    emit saved(ok, message);
}

}  // namespace quarvo
