#pragma once

#include "base/operator.h"

class QMessageBox;
class QString;
class QWidget;

namespace quarvo {

// The application's message box: its title, the text, a single OK button and no icon. The caller
// shows it modally or not and owns it.
QMessageBox* new_message_box(QWidget* parent, const QString& text);
// The same box with Yes and No buttons instead of OK; No is the default.
QMessageBox* new_question_box(QWidget* parent, const QString& question);

// The operator in front of the window: a modal message box with the application's title, the
// text, an OK button (Yes and No for a question) and no icon; the application-wide mouse pointer.
class MessageBoxOperator : public Operator {
  public:
    explicit MessageBoxOperator(QWidget* parent) : parent_(parent) {}

    void tell(const std::string& text) override;
    bool ask(const std::string& question) override;
    void set_pointer(Pointer pointer) override;

  private:
    QWidget* parent_;
};

}  // namespace quarvo
