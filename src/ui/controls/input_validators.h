#pragma once

// What the window's text boxes and drop-down lists take from the keyboard and the clipboard.

#include <QValidator>

namespace quarvo {

// Only text that Latin-1 holds, the character set of every survey text: a character beyond it
// could only be stored changed, so it can be neither typed nor pasted.
class Latin1Validator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// The trailer drop-down: besides, only a text that can be part of a batch number.
class TrailerValidator : public Latin1Validator {
  public:
    using Latin1Validator::Latin1Validator;
    State validate(QString& input, int& position) const override;
};

}  // namespace quarvo
