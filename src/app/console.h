#pragma once

// What the headless commands print, as UTF-8: Latin-1 texts of the core, and texts from outside
// the survey (a file name as the user wrote it, a character beyond Latin-1). Every control
// character, which a terminal would obey, is shown as \xHH instead, a line feed too: a message
// repeats values (a location, a batch number, a file name) that may hold any of them, and a
// value's line feed must not pass for the end of the message. So each call prints one line of
// ours; a message of several lines is printed a line at a time. Each is flushed as it is printed,
// so that what a command says is out before it ends, whatever becomes of the process's exit.

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/operator.h"
#include "dump/text_escapes.h"

namespace quarvo {

inline void print_utf8(std::FILE* stream, std::string_view utf8) {
    const std::string text = utf8_for_terminal(utf8) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

inline void print(std::FILE* stream, const std::string& latin1) {
    const std::string text = latin1_for_terminal(latin1) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// A command's document (a report's JSON) on standard output, all of it and flushed, before the
// command returns: none of it waits in a buffer for the process's exit. The system's words for a
// failure to write it; none when it is out.
inline std::optional<std::string> write_standard_output(std::string_view bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
        std::fflush(stdout) == 0)
        return std::nullopt;
    return std::strerror(errno != 0 ? errno : EIO);
}

inline void print(std::FILE* stream, const QString& message) {
    print_utf8(stream, message.toStdString());
}

// A question, Latin-1, with the answers it takes ("[y/N] "), its answer to be typed on the same
// line.
inline void ask(std::FILE* stream, const std::string& latin1, std::string_view answers) {
    const std::string text = latin1_for_terminal(latin1) + " " + std::string(answers);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The operator of a script: every message on standard error, every question answered no.
class ErrorStreamOperator : public Operator {
  public:
    void tell(const std::string& text) override { print(stderr, text); }
    void set_pointer(Pointer) override {}
};

}  // namespace quarvo
