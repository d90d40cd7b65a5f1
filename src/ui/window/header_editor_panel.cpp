/*
 * Builds the panel in which the operator retypes survey header fields, and copies the typed text
 * into a SurveyHeader. One index runs through Text4, Label48 and header_boxes, so a row of that
 * table decides where box i stands, which hint it gets and which field it overwrites. The header
 * is touched only in apply_boxes, which the receiver of apply_pressed has to call itself.
 */
#include "ui/window/header_editor_panel.h"

#include <QLineEdit>
#include <QPushButton>

#include "ui/controls/controls.h"
#include "ui/window/header_boxes.h"

namespace quarvo {

HeaderEditorPanel::HeaderEditorPanel(QWidget* frame1) : QFrame(frame1) {
    set_up_frame(this, QStringLiteral("ModifyFrame"), {285, -15, 4320, 5355}, beige(), true);
    const LabelLook hint_look{beige(), false, Qt::AlignLeft, {}};
    const LabelLook red_look{beige(), false, Qt::AlignLeft, red()};

    Label42 = add_label(this, QStringLiteral("Label42"), {135, 240, 4035, 345},
                        QStringLiteral("Caution! Proceed only after reading instructions"),
                        {red(), true, Qt::AlignHCenter, QColor(255, 255, 128)});
    Label43 = add_label(
        this, QStringLiteral("Label43"), {210, 765, 3900, 810},
        QStringLiteral("Header information is used for all database calculations and must be "
                       "accurate. Format is as follows.") +
            blanks(9) +
            QStringLiteral("NOTE: change only those fields needed - blank entries will leave "
                           "header fields as they were."),
        red_look);
    // Text4 sets the limit at seven, the length of header_boxes; Label48 has an eighth entry,
    // which belongs to no box and is filled after the loop.
    for (std::size_t i = 0; i < Text4.size(); ++i) {
        const int index = static_cast<int>(i);
        Text4[i] = add_text_box(this, element_name("Text4", index),
                                {2910, header_boxes[i].top, 1185, 315});
        Label48[i] = add_label(this, element_name("Label48", index), header_boxes[i].hint_place,
                               QLatin1String(header_boxes[i].hint), hint_look);
    }
    Label48[7] = add_label(this, element_name("Label48", 7), {840, 4500, 2760, 285},
                           QStringLiteral("Do not use quotes in the input boxes."), red_look);
    Command13 = add_button(this, QStringLiteral("Command13"), {885, 4830, 2595, 360},
                           QStringLiteral("Apply Changes and Close"));

    // Collected only once every control exists, because the pointers are copied into the list.
    std::vector<QWidget*> order(Text4.begin(), Text4.end());
    order.insert(order.end(), Label48.begin(), Label48.end());
    order.insert(order.end(), {Label42, Label43, Command13});
    stack(order);

    connect(Command13, &QPushButton::clicked, this, &HeaderEditorPanel::apply_pressed);
}

void HeaderEditorPanel::clear_boxes() {
    for (QLineEdit* box : Text4) box->clear();
}

void HeaderEditorPanel::apply_boxes(SurveyHeader& header) const {
    for (std::size_t i = 0; i < Text4.size(); ++i)
        if (!Text4[i]->text().isEmpty())
            header.*header_boxes[i].field = to_latin1(Text4[i]->text());
}

std::vector<QWidget*> HeaderEditorPanel::focus_order() const {
    // Text4[1] comes last although it stands second from the top.
    return {Command13, Text4[0], Text4[2], Text4[3], Text4[4], Text4[5], Text4[6], Text4[1]};
}

}  // namespace quarvo
