/*
 * Builds the panel for choosing one of two ports and reports what the operator does there through
 * its own signals; it opens no port and no dialog itself. The receiver of ok_pressed can ask
 * port_choice for the selection, which is kept nowhere but in the two option buttons.
 */
#include "ui/window/port_panel.h"

#include <QPushButton>
#include <QRadioButton>

#include "ui/controls/controls.h"

namespace quarvo {

PortPanel::PortPanel(QWidget* frame1) : QFrame(frame1) {
    set_up_frame(this, QStringLiteral("CommPanel"), {690, 720, 3570, 2160}, beige(), true);
    Option1[0] = add_option(this, element_name("Option1", 0), {390, 1125, 1290, 240},
                            QStringLiteral("Comm port #1"), beige());
    Option1[1] = add_option(this, element_name("Option1", 1), {1815, 1140, 1290, 240},
                            QStringLiteral("Comm port #2"), beige());
    // Of the two option buttons the Tab key visits only the selected one.
    auto follow_selection = [this] {
        // Both buttons are set on each run, since selecting one deselects the other; the
        // unselected one can still take focus by a click.
        for (QRadioButton* option : Option1)
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton* option : Option1)
        connect(option, &QRadioButton::toggled, this, follow_selection);
    // Comes after the connections, so that this first toggle also sets the focus policy of both
    // buttons.
    Option1[0]->setChecked(true);
    Command7 =
        add_button(this, QStringLiteral("Command7"), {1290, 1590, 885, 390}, QStringLiteral("OK"));
    // Has no text, so nothing marks the spot; its double click is passed on below.
    Label4 = add_label(this, QStringLiteral("Label4"), {1140, 240, 420, 195}, {});
    Label11 = add_label(this, QStringLiteral("Label11"), {180, 225, 3165, 675},
                        QStringLiteral("To download radar / sign data you must first select an "
                                       "available communication port from the list options below"),
                        {beige(), false, Qt::AlignHCenter, {}});
    // Not one of the designed controls: in the free corner right of "OK", over nothing.
    Devices = add_button(this, QStringLiteral("Devices"), {2340, 1620, 1065, 330},
                         QStringLiteral("Devices..."));
    stack({Option1[0], Option1[1], Command7, Devices, Label4, Label11});

    connect(Command7, &QPushButton::clicked, this, &PortPanel::ok_pressed);
    connect(Label4, &Caption::double_clicked, this, &PortPanel::hidden_spot_double_clicked);
    connect(Devices, &QPushButton::clicked, this, &PortPanel::devices_pressed);
}

std::int16_t PortPanel::port_choice() const {
    // Gives 2 only when the first button is off and the second on, so with neither selected the
    // answer is still 1.
    return !Option1[0]->isChecked() && Option1[1]->isChecked() ? 2 : 1;
}

void PortPanel::show_port_devices(const std::array<QString, 2>& summaries) {
    for (std::size_t i = 0; i < Option1.size(); ++i) Option1[i]->setToolTip(summaries[i]);
}

std::vector<QWidget*> PortPanel::focus_order() const {
    // Holds both option buttons, though Tab stops only at the selected one.
    return {Command7, Option1[1], Option1[0]};
}

QWidget* PortPanel::devices_button() const {
    return Devices;
}

}  // namespace quarvo
