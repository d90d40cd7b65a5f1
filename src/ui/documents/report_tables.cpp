/*
 * Builds the widgets that show a survey report as tables: the quarter hours under the peak hours,
 * the speed classes by hour with a choice of direction, and a label for the parts of the week.
 * Each page asks the report functions for lines or rows, turns their Latin-1 text into QString
 * cells and hands them to read_only_table, so no widget here keeps a reference to the report. The
 * index of a direction box doubles as the index of a group, which ties the box, the headings and
 * the cells to one order.
 */
#include "ui/documents/report_tables.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "report/survey/quarter_hours.h"
#include "report/survey/report_figures.h"
#include "report/survey/speed_classes.h"
#include "report/survey/weekdays.h"
#include "text/latin1_text.h"
#include "ui/documents/report_widgets.h"

namespace quarvo {
namespace {

// The text can be selected with the mouse, and so copied, which a QLabel does not allow by
// default.
QLabel* wrapped_label(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The rows of one direction: its hours' measured vehicles and each of the report's classes, "12
// (45.0 %)", blank above the hour's fastest vehicle.
TextRows speed_class_rows_of(const SurveyReport& report, const std::vector<SpeedClassRow>& rows,
                             ReportDirection direction) {
    TextRows table;
    for (const SpeedClassRow& row : rows) {
        // Rows of other directions are passed over, so an hour without a row for this direction
        // leaves no line in the table.
        if (row.direction != direction) continue;
        // row.hour is an index into this report's hours, so the rows must have been made from the
        // same report.
        std::vector<QString> cells{from_latin1(hour_label(report.hourly.hours[row.hour])),
                                   QString::number(row.total)};
        for (const SpeedClassCell& cell : row.classes)
            cells.push_back(QString::number(cell.vehicles) + QStringLiteral(" (") +
                            from_latin1(cumulative_text(cell)) + QLatin1Char(')'));
        // The hour and the total take two cells, hence the 2. With 10 speed classes and an hour
        // that has cells for 7, 9 cells are filled and 3 empty ones added, so each row is as long
        // as the headings.
        cells.resize(report.speed_classes + 2);
        table.push_back(std::move(cells));
    }
    return table;
}

QWidget* peak_hours_panel(const SurveyReport& report, QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    TextRows rows;
    std::vector<FigureLine> lines = busiest_hour_lines(report);
    for (FigureLine& peak : peak_hour_lines(report)) lines.push_back(std::move(peak));
    for (const FigureLine& line : lines) {
        std::vector<QString> row{from_latin1(line_label(line))};
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(line_cell(line, g)));
        rows.push_back(std::move(row));
    }
    QTableWidget* table = read_only_table(
        QStringLiteral("PeakHours"), group_headings(report, QStringLiteral("Hour")), rows, panel);
    // All its rows in sight: the table is no taller than they are.
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    // Header, frame and rows are added up, then room for a horizontal scroll bar whether it shows
    // or not: a header of 24 pixels, a frame of 1, 3 rows of 20 and a bar of 14 give 24 + 2 + 60 +
    // 14 = 100.
    for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
    table->setFixedHeight(height + table->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(table);
    layout->addWidget(wrapped_label(from_latin1(peak_hour_definition()),
                                    QStringLiteral("PeakHourDefinition"), panel));
    return panel;
}

}  // namespace

// The groups follow report_directions; callers must put the cells of a row in the same order for
// them to stand under their headings.
QStringList group_headings(const SurveyReport& report, const QString& first) {
    QStringList headings{first};
    for (ReportDirection d : report_directions) headings << from_latin1(report.group_words(d));
    return headings;
}

// The box selects its first entry by itself when it is filled, so a page has to start with the
// table of group 0. Pages take the index chosen as a group index, so report_directions must keep
// the order of the groups.
QComboBox* direction_choice(const SurveyReport& report, const QString& name, QWidget* parent) {
    auto* direction = new QComboBox(parent);
    direction->setObjectName(name);
    for (ReportDirection d : report_directions)
        direction->addItem(from_latin1(report.group_words(d)));
    return direction;
}

QWidget* quarter_hours_page(const SurveyReport& report, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(peak_hours_panel(report, page));
    TextRows rows;
    // A row is the label, the values and then the remark, so a line needs one value for each group
    // for its remark to fall under the last heading.
    for (const FigureLine& line : quarter_hour_lines(report)) {
        std::vector<QString> row{from_latin1(line.label)};
        for (const std::string& value : line.values) row.push_back(from_latin1(value));
        row.push_back(from_latin1(line.remark));
        rows.push_back(std::move(row));
    }
    layout->addWidget(read_only_table(QStringLiteral("QuarterHours"),
                                      group_headings(report, QStringLiteral("Quarter hour from"))
                                          << QStringLiteral("Remarks"),
                                      rows, page, {5}),
                      1);
    return page;
}

QWidget* speed_classes_page(const SurveyReport& report, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    QComboBox* direction = direction_choice(report, QStringLiteral("SpeedClassDirection"), page);
    QStringList headings{QStringLiteral("Hour"), QStringLiteral("Measured")};
    for (std::size_t c = 0; c < report.speed_classes; ++c)
        headings << from_latin1(speed_class_label(speed_class(report, c)));
    // Each direction's rows made once; the window may replace its report while the page stays.
    const std::vector<SpeedClassRow> rows = speed_class_rows(report);
    // The lambda below keeps its own copy of this pointer, so the rows outlive this function and
    // are freed with the last holder.
    auto tables = std::make_shared<std::array<TextRows, report_groups>>();
    for (ReportDirection d : report_directions)
        (*tables)[static_cast<std::size_t>(d)] = speed_class_rows_of(report, rows, d);
    QTableWidget* table =
        read_only_table(QStringLiteral("SpeedClasses"), headings, tables->front(), page);
    // The table is the context of the connection, which therefore ends when the table is deleted.
    // The range check drops the -1 a combo box reports when nothing is selected.
    QObject::connect(direction, &QComboBox::currentIndexChanged, table, [=](int group) {
        if (group >= 0 && group < static_cast<int>(report_groups))
            fill_table(table, (*tables)[static_cast<std::size_t>(group)]);
    });
    auto* choose = new QHBoxLayout;
    choose->addWidget(new QLabel(QStringLiteral("Vehicles:"), page));
    choose->addWidget(direction);
    choose->addWidget(new QLabel(from_latin1("Measured vehicles in " + speed_class_words(report) +
                                             " and the share at or below each class"),
                                 page),
                      1);
    layout->addLayout(choose);
    layout->addWidget(table, 1);
    return page;
}

QWidget* week_parts_label(const SurveyReport& report, QWidget* parent) {
    QStringList lines;
    for (const auto& [label, value] : week_part_lines(report))
        lines << from_latin1(label) + QStringLiteral(": ") + from_latin1(value);
    return wrapped_label(lines.join(QLatin1Char('\n')), QStringLiteral("WeekParts"), parent);
}

}  // namespace quarvo
