#pragma once

// The port panel CommPanel: the choice between "Comm port #1" and "#2", "OK" that opens the chosen
// port for a download, the hidden spot, and "Devices..." that chooses the device behind each port.

#include <QFrame>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QPushButton;
class QRadioButton;

namespace quarvo {

class Caption;

class PortPanel : public QFrame {
    Q_OBJECT
  public:
    // In Frame1, at its designed place, "Comm port #1" selected.
    explicit PortPanel(QWidget* frame1);

    // 1 if "Comm port #1" is selected; otherwise 2 if "Comm port #2" is; otherwise 1.
    std::int16_t port_choice() const;
    // The tooltip of each option button, which names the device behind its port; index 0 is
    // "Comm port #1".
    void show_port_devices(const std::array<QString, 2>& summaries);

    // The designed controls in the order of the Tab key: Command7, Option1(1), Option1(0).
    std::vector<QWidget*> focus_order() const;
    // "Devices...", which is not one of them and comes after them all.
    QWidget* devices_button() const;

  signals:
    void ok_pressed();                  // Command7
    void hidden_spot_double_clicked();  // Label4
    void devices_pressed();             // Devices

  private:
    std::array<QRadioButton*, 2> Option1{};
    QPushButton* Command7 = nullptr;
    Caption* Label4 = nullptr;
    Caption* Label11 = nullptr;
    QPushButton* Devices = nullptr;
};

}  // namespace quarvo
