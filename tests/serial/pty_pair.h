#pragma once

// A pseudo-terminal pair standing for the cable to the sign: the port layer opens the slave by its
// name, the test writes on the master as the sign would.

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <stdexcept>
#include <string_view>

class PtyPair {
  public:
    PtyPair() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        make_raw(master_);
        make_raw(slave_);
        device_ = QString::fromLocal8Bit(::ttyname(slave_));
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair() {
        close_master();
        // The slave stays open on the test's side until the end, so the line never hangs up
        // between the port layer's closing and its next opening.
        if (slave_ >= 0) ::close(slave_);
    }

    const QString& device() const { return device_; }

    // Blocks while the line is full, as a sign's UART would hold back.
    bool write(std::string_view bytes) const {
        while (!bytes.empty()) {
            ssize_t written = ::write(master_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // Characters the line holds for its reader: written on the master and not read yet.
    int waiting() const {
        int count = 0;
        return ::ioctl(slave_, FIONREAD, &count) == 0 ? count : -1;
    }

    // The device vanishes: reads on the slave fail from here on.
    void close_master() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    static void make_raw(int fd) {
        termios mode{};
        ::tcgetattr(fd, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(fd, TCSANOW, &mode);
    }

    int master_ = -1;
    int slave_ = -1;
    QString device_;
};
