#pragma once

#include "dump/operator.h"

class QWidget;

namespace quarvo {

// The operator in front of the window: a modal message box with the application's title, the
// text, an OK button and no icon; the application-wide mouse pointer.
class MessageBoxOperator : public Operator {
  public:
    explicit MessageBoxOperator(QWidget* parent) : parent_(parent) {}

    void tell(const std::string& text) override;
    void set_pointer(Pointer pointer) override;

  private:
    QWidget* parent_;
};

}  // namespace quarvo
