#include "tools/sign_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

namespace quarvo::sign {
namespace {

std::string system_reason(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// About one chunk every 16 ms: fine enough that a reader sees the stream trickle in as from the
// sign, coarse enough that the sleeps do not dominate.
constexpr double chunk_seconds = 0.016;

// "10 seconds", "1.5 seconds".
std::string seconds_text(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + (ms == 1000 ? " second" : " seconds");
}

// What the signal handler needs of the one DeviceLink, in storage it may read.
constexpr std::size_t link_room = 4096;
char signal_link_path[link_room];
char signal_link_target[link_room];
std::size_t signal_link_target_size = 0;
volatile std::sig_atomic_t signal_link_armed = 0;
constexpr int link_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Only calls that are safe in a signal handler: readlink, memcmp, unlink.
bool link_still_leads_to_target() {
    char seen[link_room];
    const ssize_t n = ::readlink(signal_link_path, seen, sizeof seen);
    return n >= 0 && static_cast<std::size_t>(n) == signal_link_target_size &&
           std::memcmp(seen, signal_link_target, signal_link_target_size) == 0;
}

void remove_link_if_ours() {
    if (signal_link_armed != 0 && link_still_leads_to_target()) ::unlink(signal_link_path);
}

// Removes the link, then lets the signal end the process as it would have.
extern "C" void remove_link_and_end(int signal_number) {
    remove_link_if_ours();
    signal_link_armed = 0;
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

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

quarvo::Result<quarvo::Done, std::string> send_paced(int fd, std::string_view bytes, unsigned baud,
                                                     std::chrono::milliseconds stall_limit) {
    using clock = std::chrono::steady_clock;
    // Non-blocking for the while, so that a full line is waited for in poll, which can give up.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return quarvo::fail(system_reason("Cannot set up the line for sending"));
    struct RestoreFlags {
        int fd;
        int flags;
        ~RestoreFlags() { ::fcntl(fd, F_SETFL, flags); }
    } restore{fd, flags};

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
        // Only the time spent waiting for the reader counts, not the pacing.
        auto last_taken = clock::now();
        while (sent < end) {
            const ssize_t n = ::write(fd, bytes.data() + sent, end - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                last_taken = clock::now();
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const auto waited = clock::now() - last_taken;
                if (waited >= stall_limit)
                    return quarvo::fail("The reader has taken nothing for " +
                                        seconds_text(stall_limit) + ": sending stopped after " +
                                        std::to_string(sent) + " of " +
                                        std::to_string(bytes.size()) + " characters.");
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(stall_limit - waited).count();
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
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

quarvo::Result<DeviceLink, std::string> DeviceLink::make(const std::string& path,
                                                         const std::string& target) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
        if (!S_ISLNK(status.st_mode))
            return quarvo::fail(path +
                                " exists and is not a symbolic link; quarvo-sign replaces only "
                                "a link. Choose another path for --link.");
    } else if (errno != ENOENT) {
        return quarvo::fail(system_reason("Cannot use " + path));
    }
    if (path.size() >= link_room || target.size() >= link_room)
        return quarvo::fail("The path " + path + " is too long for a link.");
    if (signal_link_armed != 0) return quarvo::fail(std::string("A link is made already."));

    // Made beside it and renamed over it, so the path never leads nowhere in between.
    const std::string beside = path + ".quarvo-sign-" + std::to_string(::getpid());
    ::unlink(beside.c_str());
    if (::symlink(target.c_str(), beside.c_str()) != 0)
        return quarvo::fail(system_reason("Cannot make the link " + path));
    if (::rename(beside.c_str(), path.c_str()) != 0) {
        std::string reason = system_reason("Cannot make the link " + path);
        ::unlink(beside.c_str());
        return quarvo::fail(std::move(reason));
    }
    return DeviceLink(path, target);
}

DeviceLink::DeviceLink(std::string path, std::string target)
    : path_(std::move(path)), target_(std::move(target)) {
    std::memcpy(signal_link_path, path_.c_str(), path_.size() + 1);
    std::memcpy(signal_link_target, target_.data(), target_.size());
    signal_link_target_size = target_.size();
    signal_link_armed = 1;
    struct sigaction action {};
    action.sa_handler = remove_link_and_end;
    sigemptyset(&action.sa_mask);
    for (int signal_number : link_signals) ::sigaction(signal_number, &action, nullptr);
}

DeviceLink::DeviceLink(DeviceLink&& other) noexcept
    : path_(std::exchange(other.path_, {})), target_(std::move(other.target_)) {}

DeviceLink::~DeviceLink() {
    if (path_.empty()) return;
    for (int signal_number : link_signals) ::signal(signal_number, SIG_DFL);
    remove_link_if_ours();
    signal_link_armed = 0;
}

}  // namespace quarvo::sign
