/*
 * Answers Invalid or Acceptable, never Intermediate; the trailer check tests for Latin-1 first, so
 * its conversion meets only characters that fit.
 */
#include "ui/controls/input_validators.h"

#include "dump/header_check.h"
#include "text/latin1_text.h"

namespace quarvo {

QValidator::State Latin1Validator::validate(QString& input, int&) const {
    return first_outside_latin1(input).isEmpty() ? Acceptable : Invalid;
}

QValidator::State TrailerValidator::validate(QString& input, int& position) const {
    if (Latin1Validator::validate(input, position) == Invalid) return Invalid;
    return trailer_refusal(to_latin1(input)) ? Invalid : Acceptable;
}

}  // namespace quarvo
