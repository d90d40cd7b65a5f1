#pragma once

// A password typed at the terminal without being shown: echo off while it is read, on again
// after, whatever happens. Without a terminal (a script's pipe) the line is read as it comes.

#include <QString>

#include <cstdio>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace quarvo {

// One line of standard input, the prompt on standard error; none at the end of the input.
inline std::optional<QString> read_password(const char* prompt) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios before{};
    if (terminal && ::tcgetattr(STDIN_FILENO, &before) == 0) {
        termios quiet = before;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool ended = true;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        ended = false;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        std::fputs("\n", stderr);
    }
    if (ended) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace quarvo
