#pragma once

// The pieces the report and comparison windows are built of: read-only tables, panels of
// labelled values that long texts do not widen, and notes that scroll.

#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

class QTableWidget;
class QWidget;

namespace quarvo {

using TextRows = std::vector<std::vector<QString>>;

// A read-only table of rows; the first column is left-aligned, the others right-aligned like
// numbers, except those listed in `left`.
QTableWidget* read_only_table(const QString& name, const QStringList& headings,
                              const TextRows& rows, QWidget* parent,
                              const std::vector<int>& left = {});
// The columns fitted to the table's width, whatever it is: each column of figures as wide as its
// heading and contents up to an equal share of what the first column leaves (at least
// `first_share` of the width), the first column, of names, the rest; a text wider than its
// column wraps over as many lines as it needs, never cut. Kept when the table is filled again.
void fit_columns_to_width(QTableWidget* table, double first_share);
// Puts `rows` into `table` again, as read_only_table does.
void fill_table(QTableWidget* table, const TextRows& rows, const std::vector<int>& left = {});

// Labelled values in two columns, each value named `prefix` + its label; a value too long for its
// place is elided, its whole text in its tooltip.
QWidget* labelled_panel(const QString& name, const QString& prefix,
                        const std::vector<std::pair<std::string, std::string>>& latin1_lines,
                        QWidget* parent);

// The notes, one paragraph each, wrapped and scrolled within their room; the label inside is
// named `name`.
QWidget* notes_view(const QString& name, const std::vector<std::string>& latin1_notes,
                    QWidget* parent);

}  // namespace quarvo
