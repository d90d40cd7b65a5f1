#pragma once

// The header modification panel ModifyFrame: seven boxes, each of which overwrites one field of
// the survey header read from the dump, with their hints, a caution, and "Apply Changes and Close".

#include <QFrame>

#include <array>
#include <vector>

#include "dump/capture.h"

class QLineEdit;
class QPushButton;

namespace quarvo {

class Caption;

class HeaderEditorPanel : public QFrame {
    Q_OBJECT
  public:
    // In Frame1, at its designed place.
    explicit HeaderEditorPanel(QWidget* frame1);

    // Every box emptied, from Text4(0) to Text4(6).
    void clear_boxes();
    // From Text4(0) to Text4(6), each box that is not empty replaces its field with its text as
    // typed; a box of blanks is not empty.
    void apply_boxes(SurveyHeader& header) const;

    // The designed controls in the order of the Tab key: Command13, then the boxes.
    std::vector<QWidget*> focus_order() const;

  signals:
    void apply_pressed();  // Command13

  private:
    Caption* Label42 = nullptr;
    Caption* Label43 = nullptr;
    std::array<QLineEdit*, 7> Text4{};
    std::array<Caption*, 8> Label48{};
    QPushButton* Command13 = nullptr;
};

}  // namespace quarvo
