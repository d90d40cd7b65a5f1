#pragma once

// The sign's end of the serial cable (POSIX): a serial device or a pseudo-terminal, set like the
// sign's line, and the dump sent at the pace the line carries it.

#include <string>
#include <string_view>

#include "dump/result.h"

namespace quarvo::sign {

// Owns one open file descriptor.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    int release();
    bool is_open() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, no modem lines, and raw: no CR
// or LF is translated, nothing echoed.
quarvo::Result<quarvo::Done, std::string> set_sign_line(int fd);

// Opens a serial device, a pseudo-terminal or a plain file for writing; a terminal gets
// set_sign_line, so its other end receives the bytes unchanged.
quarvo::Result<FileDescriptor, std::string> open_device(const std::string& path);

// A pseudo-terminal pair, both ends raw: the sign writes on the master, the reader opens the slave
// by its name.
struct PseudoTerminal {
    FileDescriptor master;
    FileDescriptor slave;
    std::string slave_name;  // e.g. /dev/pts/7
};
quarvo::Result<PseudoTerminal, std::string> open_pseudo_terminal();

// Characters an 8N1 line carries in a second: ten bits each.
constexpr double characters_per_second(unsigned baud) {
    return baud / 10.0;
}

// Writes every byte. With baud 0 as fast as the other end takes them; otherwise in small chunks,
// each no earlier than its last character would have arrived over the line, so the average rate
// is the line's.
quarvo::Result<quarvo::Done, std::string> send_paced(int fd, std::string_view bytes, unsigned baud);

}  // namespace quarvo::sign
