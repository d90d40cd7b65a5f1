#pragma once

// What an operation needs from whoever runs it: a way to tell the operator something, to ask a
// yes/no question, and the mouse pointer. The window shows modal message boxes; a headless
// command prints.

#include <string>

namespace quarvo {

enum class Pointer { Default, Hourglass, Arrow };

class Operator {
  public:
    virtual ~Operator() = default;
    // One message, acknowledged with OK before the operation goes on. Latin-1 text.
    virtual void tell(const std::string& text) = 0;
    // A question answered Yes (true) or No before the operation goes on. Latin-1 text. An
    // operator that cannot ask, such as a script, answers No, which leaves things as they are.
    virtual bool ask(const std::string& question) {
        (void)question;
        return false;
    }
    virtual void set_pointer(Pointer pointer) = 0;
};

}  // namespace quarvo
