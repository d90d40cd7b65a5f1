#include "tools/sign_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace quarvo::sign {
namespace {

std::string system_reason(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// About one chunk every 16 ms: fine enough that a reader sees the stream trickle in as from the
// sign, coarse enough that the sleeps do not dominate.
constexpr double chunk_seconds = 0.016;

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

quarvo::Result<quarvo::Done, std::string> set_sign_line(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return quarvo::fail(system_reason("Cannot read the line settings"));
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B9600) != 0 || ::cfsetospeed(&tio, B9600) != 0)
        return quarvo::fail(system_reason("Cannot set 9600 baud"));
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return quarvo::fail(system_reason("Cannot set the line to 9600 8N1"));
    return quarvo::Done{};
}

quarvo::Result<FileDescriptor, std::string> open_device(const std::string& path) {
    // Without O_NONBLOCK a serial port can wait for carrier before the open returns.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.is_open()) return quarvo::fail(system_reason("Cannot open " + path));
    if (::isatty(fd.get())) {
        auto line = set_sign_line(fd.get());
        if (!line) return quarvo::fail(path + ": " + line.error());
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return quarvo::fail(system_reason("Cannot set up " + path));
    return fd;
}

quarvo::Result<PseudoTerminal, std::string> open_pseudo_terminal() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return quarvo::fail(system_reason("Cannot open a pseudo-terminal"));
    PseudoTerminal pty{FileDescriptor(master), FileDescriptor(slave), {}};
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    const char* name = ::ttyname(slave);
    if (name == nullptr) return quarvo::fail(system_reason("Cannot name the pseudo-terminal"));
    pty.slave_name = name;
    // Terminal settings made through either end act on the slave, which decides what the reader
    // sees.
    auto line = set_sign_line(slave);
    if (!line) return quarvo::fail(line.error());
    return pty;
}

quarvo::Result<quarvo::Done, std::string> send_paced(int fd, std::string_view bytes,
                                                     unsigned baud) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const std::size_t chunk =
        baud == 0 ? bytes.size()
                  : std::max<std::size_t>(
                        1, static_cast<std::size_t>(characters_per_second(baud) * chunk_seconds));
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const std::size_t end = std::min(bytes.size(), sent + chunk);
        if (baud != 0) {
            // Deadlines from the start, not from the last write, so late wake-ups do not add up.
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(
                            static_cast<double>(end) / characters_per_second(baud))));
        }
        while (sent < end) {
            const ssize_t n = ::write(fd, bytes.data() + sent, end - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else if (n < 0 && errno != EINTR) {
                return quarvo::fail(system_reason("Sending stopped after " + std::to_string(sent) +
                                                  " of " + std::to_string(bytes.size()) +
                                                  " characters"));
            }
        }
    }
    // A real port may still hold characters in its transmit buffer.
    if (::isatty(fd)) ::tcdrain(fd);
    return quarvo::Done{};
}

}  // namespace quarvo::sign
