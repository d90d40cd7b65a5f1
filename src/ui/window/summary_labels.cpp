/*
 * Makes one hidden label for each row of summary_labels and gives the data source a writer and a
 * reader for it, matching labels_ to the table by index.
 */
#include "ui/window/summary_labels.h"

#include "database/data_source.h"
#include "ui/controls/controls.h"

namespace quarvo {

SummaryLabels::SummaryLabels(QWidget* window) {
    for (std::size_t i = 0; i < summary_labels.size(); ++i) {
        labels_[i] = add_label(window, QLatin1String(summary_labels[i].label), {0, 0, 0, 0}, {});
        labels_[i]->hide();
    }
}

void SummaryLabels::bind(DataSource& source) const {
    for (std::size_t i = 0; i < summary_labels.size(); ++i) {
        // Captured by value below, since both functions can outlive this variable.
        Caption* label = labels_[i];
        source.bind(
            summary_labels[i].field,
            [label](const std::string& text) { label->setText(from_latin1(text)); },
            [label] { return to_latin1(label->text()); });
    }
}

}  // namespace quarvo
