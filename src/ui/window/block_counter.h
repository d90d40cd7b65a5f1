#pragma once

// The block counter BlockPanel: "Downloading Radar Data Blocks.." around the count of the reads
// of a download, which shows the operator that data is arriving.

#include <QFrame>

namespace quarvo {

class Caption;

class BlockCounter : public QFrame {
    Q_OBJECT
  public:
    // In Frame1, at its designed place, the count at "0".
    explicit BlockCounter(QWidget* frame1);

    // One more block: BlockText becomes the number its caption reads, plus one.
    void count_block();
    // BlockText := "0".
    void reset();

  private:
    Caption* Label5 = nullptr;
    Caption* BlockText = nullptr;
};

}  // namespace quarvo
