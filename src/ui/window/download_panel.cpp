/*
 * Builds the panel that Download shows while the session is downloading: a warning, instructions,
 * a port status line and one button. Status text comes in through show_port_status, and the
 * button's click goes out as process_pressed, which Download connects to finish_download. The
 * panel itself holds no download state.
 */
#include "ui/window/download_panel.h"

#include <QPushButton>

#include "ui/controls/controls.h"

namespace quarvo {
namespace {

QString instructions() {
    return QStringLiteral(
               "To import data you must first attach the provided serial cable from the speed "
               "sign to the computer serial port. You must also connect the input keyboard to the "
               "speed sign to activate the download process.") +
           blanks(2) +
           QStringLiteral(
               "When the cable and keyboard are properly attached you may proced with the data "
               "download process.") +
           blanks(2) +
           QStringLiteral(
               "Press the number (7) on the speed sign keyboard while in the program mode and the "
               "speed sign will immediately download all survey data through the serial cable to "
               "the attached computer. Imported data will show in the window below. Fill out the "
               "missing fields in the form to the right and press the \"Finish\" button to "
               "complete the data import process.");
}

}  // namespace

DownloadPanel::DownloadPanel(QWidget* frame1) : QFrame(frame1) {
    set_up_frame(this, QStringLiteral("ProcessPanel"), {510, 105, 3885, 4620}, beige(), true);
    Process_Data = add_button(this, QStringLiteral("Process_Data"), {750, 4125, 2415, 375},
                              QStringLiteral("Process The Imported Data"));
    // The designed text stays until show_port_status first replaces it.
    Label2 = add_label(this, QStringLiteral("Label2"), {240, 3780, 3420, 255},
                       QStringLiteral("comm choice"), {{}, false, Qt::AlignHCenter, red()});
    Label1 = add_label(this, QStringLiteral("Label1"), {195, 195, 3495, 495},
                       blanks(13) + QStringLiteral("DO NOT PRESS ANY BUTTONS") + blanks(11) +
                           QStringLiteral("until your data has finished downloading!"),
                       {red(), true, Qt::AlignHCenter, QColor(255, 255, 0)});
    // Ends at 795 + 2895 = 3690, 90 twips above Label2 at 3780; a taller box would run into the
    // status line.
    Label3 = add_label(this, QStringLiteral("Label3"), {225, 795, 3450, 2895}, instructions(),
                       transparent_centred());
    stack({Process_Data, Label2, Label1, Label3});

    // Signal to signal, so the window can react without knowing the button.
    connect(Process_Data, &QPushButton::clicked, this, &DownloadPanel::process_pressed);
}

void DownloadPanel::show_port_status(const QString& status) {
    Label2->setText(status);
}

// Download chains these between the finish panel's controls and txtTerm; a focusable control added
// here must be listed to get its place in that Tab order.
std::vector<QWidget*> DownloadPanel::focus_order() const {
    return {Process_Data};
}

}  // namespace quarvo
