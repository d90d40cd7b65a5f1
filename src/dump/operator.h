#pragma once

// What an operation needs from whoever runs it: a way to tell the operator something, and the
// mouse pointer. The window shows modal message boxes; a headless command prints.

#include <string>

namespace quarvo {

enum class Pointer { Default, Hourglass, Arrow };

class Operator {
  public:
    virtual ~Operator() = default;
    // One message, acknowledged with OK before the operation goes on. Latin-1 text.
    virtual void tell(const std::string& text) = 0;
    virtual void set_pointer(Pointer pointer) = 0;
};

}  // namespace quarvo
