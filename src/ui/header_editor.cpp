// The header modification panel: seven boxes that overwrite header fields read from the dump.

#include <QLineEdit>

#include "ui/controls.h"
#include "ui/download.h"
#include "ui/header_boxes.h"

namespace quarvo {

void Download::open_header_editor() {
    ModifyFrame->show();
    for (QLineEdit* box : Text4) box->clear();
}

void Download::apply_header_edits() {
    SurveyHeader header = read_survey_header();
    // A box of blanks is not empty: it replaces its field like any other text.
    for (std::size_t i = 0; i < Text4.size(); ++i)
        if (!Text4[i]->text().isEmpty())
            header.*header_boxes[i].field = to_latin1(Text4[i]->text());
    write_survey_header(header);
    ModifyFrame->hide();
}

}  // namespace quarvo
