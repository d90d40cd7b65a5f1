#include "ui/window/line_status.h"

#include "ui/controls/controls.h"

namespace quarvo {

LineStatus::LineStatus(QWidget* frame1) {
    // The strip between the version and "Survey Reports...", below the dump view: over nothing
    // the window ever shows. The progress and the early end take turns in it.
    ReceiveProgress =
        add_label(frame1, QStringLiteral("ReceiveProgress"), {1380, 7320, 6060, 225}, {}, {});
    SignStopped = add_label(frame1, QStringLiteral("SignStopped"), {1380, 7545, 6060, 225},
                            QStringLiteral("The sign has stopped sending."), {});
    EarlyEndNote = add_label(frame1, QStringLiteral("EarlyEndNote"), {1380, 7320, 6060, 450}, {},
                             {{}, false, Qt::AlignLeft, red()});
    for (Caption* caption : {ReceiveProgress, SignStopped, EarlyEndNote}) caption->hide();
}

void LineStatus::show_progress(const std::string& text) {
    ReceiveProgress->setText(from_latin1(text));
    ReceiveProgress->show();
}

void LineStatus::show_stopped(bool stopped) {
    SignStopped->setVisible(stopped);
}

void LineStatus::hide_progress() {
    ReceiveProgress->hide();
    SignStopped->hide();
}

void LineStatus::show_early_end(EarlyEnd end) {
    EarlyEndNote->setText(from_latin1(std::string(early_end_warning(end))));
    EarlyEndNote->setVisible(end != EarlyEnd::None);
}

std::vector<QWidget*> LineStatus::captions() const {
    return {ReceiveProgress, SignStopped, EarlyEndNote};
}

}  // namespace quarvo
