#pragma once

// An operator that records what it is told and asked instead of showing message boxes, and answers
// the questions from a script.

#include <deque>
#include <string>
#include <vector>

#include "base/operator.h"

namespace quarvo::testing {

class RecordingOperator : public Operator {
  public:
    void tell(const std::string& text) override { messages.push_back(text); }
    // The next scripted answer; No once the script has run out.
    bool ask(const std::string& question) override {
        questions.push_back(question);
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void set_pointer(Pointer pointer) override { pointers.push_back(pointer); }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::vector<Pointer> pointers;
};

}  // namespace quarvo::testing
