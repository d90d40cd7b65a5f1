/*
 * Makes the read-only tables, labelled panels and scrolling notes of the report pages, and keeps
 * the columns of a table fitted to its width where that is asked for. fit_columns_to_width
 * attaches a ColumnFit to a table, as a child that watches the viewport for resizes. fill_table
 * looks that child up by name and runs it again, so a caller that refills a table need not know
 * whether it is fitted.
 */
#include "ui/documents/report_widgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>

#include <algorithm>

#include "text/latin1_text.h"
#include "ui/controls/elided_label.h"

namespace quarvo {
namespace {

// Sizes the columns of a table to its width whenever the width changes: each column of figures
// as wide as its heading and contents, up to an equal share of what the first column leaves; the
// first column, of names, the rest. A cell wider than its column wraps, its row as tall as it
// needs.
constexpr const char* column_fit_name = "ColumnFit";

// Without Q_OBJECT this class has no type of its own for findChild, so it is looked up by the
// object name set in the constructor and then checked with dynamic_cast.
class ColumnFit : public QObject {
  public:
    ColumnFit(QTableWidget* table, double first_share)
        : QObject(table), table_(table), first_share_(first_share) {
        setObjectName(QLatin1String(column_fit_name));
    }

    void fit() {
        const int width = table_->viewport()->width();
        const int columns = table_->columnCount();
        if (width <= 0 || columns == 0) return;
        // With a viewport 900 wide, a first share of 0.3 and 5 columns, first_least is 270 and
        // share is (900 - 270) / 4 = 157. A single column is handled apart, as it would divide by
        // zero.
        const int first_least = static_cast<int>(width * first_share_);
        const int share = columns > 1 ? (width - first_least) / (columns - 1) : width;
        QHeaderView* header = table_->horizontalHeader();
        int used = 0;
        for (int c = 1; c < columns; ++c) {
            // The natural width is measured first, then capped. With a share of 157, a column that
            // needs 90 keeps 90; one that needs 240 gets 157, or 180 if its heading alone needs
            // 180.
            table_->resizeColumnToContents(c);
            // The heading is never cut; a cell beyond the share wraps.
            const int wanted =
                std::min(table_->columnWidth(c), std::max(share, header->sectionSizeHint(c)));
            table_->setColumnWidth(c, wanted);
            used += wanted;
        }
        // The first column takes what is left: if the others use 500 of 900, it gets 400.
        table_->setColumnWidth(0, std::max(width - used, header->sectionSizeHint(0)));
        // Row heights come last because the wrapping depends on the final column widths.
        table_->resizeRowsToContents();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event is only observed; the base class returns false, so the viewport still handles
        // it.
        if (event->type() == QEvent::Resize) fit();
        return QObject::eventFilter(watched, event);
    }

  private:
    QTableWidget* table_;
    double first_share_;
};

// Does nothing for a table without a ColumnFit, as when read_only_table fills a new one.
void fit_to_width(QTableWidget* table) {
    QObject* found =
        table->findChild<QObject*>(QLatin1String(column_fit_name), Qt::FindDirectChildrenOnly);
    if (auto* fit = dynamic_cast<ColumnFit*>(found)) fit->fit();
}

}  // namespace

void fill_table(QTableWidget* table, const TextRows& rows, const std::vector<int>& left) {
    // Headings and column count stay. The table deletes its old items here and owns each new one
    // from setItem on.
    table->clearContents();
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            // With left = {5}, columns 0 and 5 are left-aligned and 1 to 4 right-aligned. The list
            // is not remembered, so a refill has to pass it again.
            const bool at_left =
                c == 0 || std::find(left.begin(), left.end(), static_cast<int>(c)) != left.end();
            item->setTextAlignment((at_left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    table->resizeColumnsToContents();
    fit_to_width(table);
}

void fit_columns_to_width(QTableWidget* table, double first_share) {
    table->setWordWrap(true);
    table->setTextElideMode(Qt::ElideNone);
    // read_only_table turned this on; left on, it would override the width that fit gives the last
    // column.
    table->horizontalHeader()->setStretchLastSection(false);
    auto* fit = new ColumnFit(table, first_share);
    table->viewport()->installEventFilter(fit);
    fit->fit();
}

QTableWidget* read_only_table(const QString& name, const QStringList& headings,
                              const TextRows& rows, QWidget* parent, const std::vector<int>& left) {
    auto* t = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setAlternatingRowColors(true);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    fill_table(t, rows, left);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QWidget* labelled_panel(const QString& name, const QString& prefix,
                        const std::vector<std::pair<std::string, std::string>>& lines,
                        QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Rounded up, so the left side takes the odd line: of 7 lines, 0 to 3 go into grid columns 0
    // and 1, and 4 to 6 into columns 2 and 3. Without lines half is 0, but then the loop with its
    // modulo is not entered.
    const std::size_t half = (lines.size() + 1) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = static_cast<int>(i % half);
        const int column = i < half ? 0 : 2;
        auto* label = new QLabel(from_latin1(lines[i].first) + QLatin1Char(':'), panel);
        auto* value = new ElidedLabel(from_latin1(lines[i].second), panel);
        value->setObjectName(prefix + from_latin1(lines[i].first));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, column);
        grid->addWidget(value, row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return panel;
}

QWidget* notes_view(const QString& name, const std::vector<std::string>& latin1_notes,
                    QWidget* parent) {
    QStringList notes;
    for (const std::string& note : latin1_notes) notes << from_latin1(note);
    auto* scroll = new QScrollArea(parent);
    // The label follows the width of the scroll area, so long notes wrap instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* label = new QLabel(notes.join(QLatin1Char('\n')), scroll);
    // The name is on the label, not on the scroll area returned, so a caller can find the label
    // and replace its text.
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll->setWidget(label);
    scroll->setMinimumHeight(label->fontMetrics().height() * 3);
    return scroll;
}

}  // namespace quarvo
