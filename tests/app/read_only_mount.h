#pragma once

// A folder seen through a read-only bind mount: an archive on a read-only medium, as a reader
// finds it.

#include <QDir>
#include <QString>

#include <sys/mount.h>
#include <cerrno>
#include <cstring>
#include <string>

namespace quarvo {

// `folder` seen read-only at `at` for as long as the object lives. Needs root.
class ReadOnlyMount {
  public:
    ReadOnlyMount(const QString& folder, const QString& at) : at_(at.toStdString()) {
        QDir().mkpath(at);
        const std::string from = folder.toStdString();
        if (::mount(from.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            problem_ = std::string("mount --bind: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        if (::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            problem_ = std::string("mount -o remount,ro,bind: ") + std::strerror(errno);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    ~ReadOnlyMount() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    // Why the folder is not mounted read-only; empty when it is.
    const std::string& problem() const { return problem_; }

  private:
    std::string at_;
    bool mounted_ = false;
    std::string problem_;
};

}  // namespace quarvo
