#pragma once

// A file written whole or not at all: it appears at its path only once every byte is written, an
// older file there staying as it was until then. A failure says why in the system's words ("No
// space left on device"), which QSaveFile alone forgets once it gives up.

#include <QSaveFile>
#include <QString>

#include <cstddef>

namespace quarvo {

class SavedFile {
  public:
    explicit SavedFile(const QString& path);

    bool open();
    // Every byte or a failure; after a failure the file is not committed.
    bool write(const char* data, std::size_t size);
    bool commit();
    // Why the first failing step failed.
    const QString& reason() const { return reason_; }

  private:
    void note_failure();

    QSaveFile file_;
    QString reason_;
    bool failed_ = false;
};

// "The file PATH cannot be written: REASON.", the path as the operator gave it.
QString cannot_write_message(const QString& path, const QString& reason);

}  // namespace quarvo
