/*
 * Shows a running count of download blocks inside a fixed caption. The label's text is the only
 * store of the count: each block_read signal from the session reads it back and writes it one
 * higher.
 */
#include "ui/window/block_counter.h"

#include "dump/values.h"
#include "ui/controls/controls.h"

namespace quarvo {

BlockCounter::BlockCounter(QWidget* frame1) : QFrame(frame1) {
    set_up_frame(this, QStringLiteral("BlockPanel"), {1290, 5610, 2250, 1110}, beige(), true);
    Label5 = add_label(this, QStringLiteral("Label5"), {270, 195, 1770, 825},
                       blanks(4) + QStringLiteral("Downloading") + blanks(2) +
                           QStringLiteral("Radar") + blanks(82) + QStringLiteral("Data Blocks.."),
                       transparent_centred());
    BlockText = add_label(this, QStringLiteral("BlockText"), {285, 420, 1635, 375},
                          QStringLiteral("0"), {{}, false, Qt::AlignHCenter, red()});
    BlockText->setFont(block_count_font());
    stack({Label5, BlockText});
}

void BlockCounter::count_block() {
    // The caption is only ever written as a count, so it always reads as a number.
    const auto count = parse_number(to_latin1(BlockText->text()));
    // Text "7" becomes "8"; text that does not parse counts as 0 and becomes "1", so the empty
    // result is never dereferenced.
    BlockText->setText(from_latin1(number_text((count ? *count : 0) + 1)));
}

void BlockCounter::reset() {
    BlockText->setText(QStringLiteral("0"));
}

}  // namespace quarvo
