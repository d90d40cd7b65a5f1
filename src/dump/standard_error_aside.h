#pragma once

// Some libraries tell what goes wrong on standard error in their own words: libpq a server's
// notice while it connects, libxlsxwriter "[ERROR] workbook_close(): ..." when the disk is full. A
// program whose standard error holds its own messages alone, as a headless command's does, tells
// those failures in its own words, and asks once that what the libraries write there while a
// StandardErrorAside lives go nowhere. Without the asking, and off POSIX, nothing is put aside.

namespace quarvo {

// Asked once, before the work, by a program whose standard error is for its own messages alone.
void put_library_words_aside();

// Standard error goes nowhere from construction to destruction, if that was asked for; one at a
// time, so that each puts back what it found.
class StandardErrorAside {
  public:
    StandardErrorAside();
    ~StandardErrorAside();
    StandardErrorAside(const StandardErrorAside&) = delete;
    StandardErrorAside& operator=(const StandardErrorAside&) = delete;

  private:
    bool held_ = false;
    int saved_ = -1;
};

}  // namespace quarvo
