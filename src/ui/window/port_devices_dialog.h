#pragma once

// "Serial Devices": which device stands behind "Comm port #1" and "#2". Lists the serial devices
// present with what the system says about them, takes any path typed in, and shows which device
// each port uses now and which it will use.

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

#include "serial/port_devices.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quarvo {

class PortDevicesDialog : public QDialog {
    Q_OBJECT
  public:
    using DeviceLister = std::function<std::vector<SerialDevice>()>;

    // `current`: the devices the ports use now. `list_present` is asked again by "Refresh", for
    // an adapter plugged in meanwhile.
    PortDevicesDialog(const PortDevices& current, DeviceLister list_present,
                      QWidget* parent = nullptr);

    const PortDevices& chosen() const { return chosen_; }
    // The path in the field for port 1 or 2; an empty field changes nothing.
    void use_for_port(int port);
    void refresh();

  private:
    void show_devices();
    void show_choice();
    // The rows: the devices present, then those of the ports that the system does not list.
    std::vector<SerialDevice> rows() const;

    PortDevices current_;
    PortDevices chosen_;
    DeviceLister list_present_;
    std::vector<SerialDevice> present_;

    QTreeWidget* devices_ = nullptr;
    QLineEdit* path_ = nullptr;
    std::array<QPushButton*, 2> use_{};
    std::array<QLabel*, 2> port_device_{};
};

}  // namespace quarvo
