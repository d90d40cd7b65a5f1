#pragma once

// The sign's end of the serial cable (POSIX): a serial device or a pseudo-terminal, set like the
// sign's line, and the dump sent at the pace the line carries it.

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"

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

// How long a write may wait for a reader that takes nothing before the sending gives up.
inline constexpr std::chrono::milliseconds default_stall_limit{10000};

// Writes every byte. With baud 0 as fast as the other end takes them; otherwise in small chunks,
// each no earlier than its last character would have arrived over the line, so the average rate
// is the line's. Fails when the other end has taken nothing for `stall_limit`: a reader that
// stopped reading must not hold the sign for ever.
quarvo::Result<quarvo::Done, std::string> send_paced(
    int fd, std::string_view bytes, unsigned baud,
    std::chrono::milliseconds stall_limit = default_stall_limit);

// A symbolic link to the reader's end of a pseudo-terminal, so that the reader is given one path
// for every run. Removed when the object goes, and when SIGINT, SIGTERM or SIGHUP ends the
// process; only while it still leads to its target, so a link that another run has taken over
// stays. One at a time per process.
class DeviceLink {
  public:
    // Replaces a symbolic link at `path`, but refuses to replace any other kind of file.
    static quarvo::Result<DeviceLink, std::string> make(const std::string& path,
                                                        const std::string& target);
    DeviceLink(DeviceLink&& other) noexcept;
    DeviceLink& operator=(DeviceLink&&) = delete;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;
    ~DeviceLink();

    const std::string& path() const { return path_; }

  private:
    DeviceLink(std::string path, std::string target);

    std::string path_;
    std::string target_;
};

}  // namespace quarvo::sign
