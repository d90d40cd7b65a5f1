#pragma once

// "Edit Survey...": the fields of a stored survey's header that the operator fills in (location,
// direction, zone, posted speed limit, radar mode), shown with their stored values in the finish
// panel's own controls, lists and character checks, and the names of its two directions of
// travel (empty where none is given). The batch number, date and start time are
// shown but come from the sign and cannot be changed. The dialog refuses what the import would
// refuse before it closes; the correction itself is stored by run_survey_edit.

#include <QDialog>
#include <QString>

#include <string>

#include "database/database_location.h"
#include "database/survey_edit.h"

class QComboBox;
class QLineEdit;

namespace quarvo {

class DropDownList;

class EditSurveyDialog : public QDialog {
    Q_OBJECT
  public:
    EditSurveyDialog(const std::string& batch, const std::string& date,
                     const EditableHeader& stored, QWidget* parent = nullptr);

    // The fields as the operator left them.
    EditableHeader edited() const;
    // Only those that differ from the stored values.
    HeaderEdit changes() const { return changed_fields(stored_, edited()); }

    void accept() override;

  private:
    std::string batch_;
    EditableHeader stored_;
    QLineEdit* Input_Location = nullptr;
    DropDownList* Input_Direction = nullptr;
    DropDownList* Input_Zone = nullptr;
    QLineEdit* Input_Posted_Speed = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* approaching_ = nullptr;
    QLineEdit* receding_ = nullptr;
};

struct SurveyEditResult {
    bool ok = false;  // corrected, or nothing to correct
    QString message;  // every line the edit tells, one a line
};

// The correction with its summary computed again, in one transaction, as `quarvo edit` stores it;
// on any thread.
SurveyEditResult run_survey_edit(const DatabaseLocation& location, const std::string& batch,
                                 const HeaderEdit& edit);

}  // namespace quarvo
