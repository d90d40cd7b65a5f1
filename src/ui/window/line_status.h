#pragma once

// What the window says about the line to the sign, beside the designed controls: while a download
// comes in, the characters received, the time and the rate, and once the line has gone quiet that
// the sign has stopped sending; while a capture that ended early waits to be stored, that it may
// be incomplete.

#include <string>
#include <vector>

#include "dump/capture_origin.h"

class QWidget;

namespace quarvo {

class Caption;

// Not a panel of its own: captions in Frame1, in a strip where no control ever is. The progress
// comes while a download comes in; the early end after its finishing, in the same place.
class LineStatus {
  public:
    // In Frame1, every caption hidden.
    explicit LineStatus(QWidget* frame1);

    // ReceiveProgress shown with `text`.
    void show_progress(const std::string& text);
    // SignStopped shown or hidden.
    void show_stopped(bool stopped);
    // Both hidden.
    void hide_progress();
    // EarlyEndNote shown with the warning of `end`; hidden for EarlyEnd::None.
    void show_early_end(EarlyEnd end);

    // For the stacking of Frame1: ReceiveProgress, SignStopped, EarlyEndNote.
    std::vector<QWidget*> captions() const;

  private:
    Caption* ReceiveProgress = nullptr;
    Caption* SignStopped = nullptr;
    Caption* EarlyEndNote = nullptr;
};

}  // namespace quarvo
