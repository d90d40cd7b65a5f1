#pragma once

// SIGINT and SIGTERM as an event of the event loop, for a command that runs until it is stopped
// (quarvo serve): the signals are blocked before any thread starts, so that every thread
// inherits the block, and read from a signalfd, whose notifier ends the loop. No handler runs
// inside a signal, and nothing global is needed.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>
#endif

namespace quarvo {

class StopSignals {
  public:
    // Before the application and any thread.
    StopSignals() {
#ifdef Q_OS_LINUX
        sigset_t stopping;
        sigemptyset(&stopping);
        sigaddset(&stopping, SIGINT);
        sigaddset(&stopping, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
        fd_ = signalfd(-1, &stopping, SFD_CLOEXEC | SFD_NONBLOCK);
#endif
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals() {
#ifdef Q_OS_LINUX
        if (fd_ >= 0) ::close(fd_);
#endif
    }

    // Once the application exists: either signal quits its loop.
    void quit_on_signal(QCoreApplication& app) {
        if (fd_ < 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, &app, [this, &app] {
#ifdef Q_OS_LINUX
            signalfd_siginfo info;
            while (::read(fd_, &info, sizeof info) == sizeof info) {
            }
#endif
            app.quit();
        });
    }

  private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quarvo
