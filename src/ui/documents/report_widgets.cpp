#include "ui/documents/report_widgets.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>

#include <algorithm>

#include "text/latin1_text.h"
#include "ui/controls/elided_label.h"

namespace quarvo {

void fill_table(QTableWidget* table, const TextRows& rows, const std::vector<int>& left) {
    table->clearContents();
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            const bool at_left =
                c == 0 || std::find(left.begin(), left.end(), static_cast<int>(c)) != left.end();
            item->setTextAlignment((at_left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    table->resizeColumnsToContents();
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
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* label = new QLabel(notes.join(QLatin1Char('\n')), scroll);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll->setWidget(label);
    scroll->setMinimumHeight(label->fontMetrics().height() * 3);
    return scroll;
}

}  // namespace quarvo
