/*
 * Lets the operator assign a device path to each of two ports, working on a copy of the assignment
 * that the caller reads back through chosen(). Picking a row only fills the path field; a "Use
 * for" button then moves that path into chosen_, and both the list and the two summaries are drawn
 * again from rows(). current_ stays as it was passed in, so the dialog can show old and new side
 * by side. OK and Cancel only set the dialog's result, so the caller has to look at that before
 * using chosen().
 */
#include "ui/window/port_devices_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "ui/controls/elided_label.h"

namespace quarvo {
namespace {

// The order must match the header labels and the texts given to each item; the enum is unscoped so
// that its values serve directly as column numbers.
enum Column { device_column, description_column, manufacturer_column, usb_column, used_by_column };

// The number has to stay the last character, since the constructor puts the shortcut mark in front
// of it.
QString port_caption(int port) {
    return QStringLiteral("Comm port #%1").arg(port);
}

}  // namespace

PortDevicesDialog::PortDevicesDialog(const PortDevices& current, DeviceLister list_present,
                                     QWidget* parent)
    : QDialog(parent), current_(current), chosen_(current), list_present_(std::move(list_present)) {
    setObjectName(QStringLiteral("PortDevices"));
    setWindowTitle(QStringLiteral("Serial Devices"));
    resize(760, 420);

    auto* intro = new QLabel(
        QStringLiteral("Choose the device behind each port: pick one from the list or type its "
                       "path, then press \"Use for Comm port #1\" or \"#2\". A USB adapter "
                       "usually appears as /dev/ttyUSB0 or /dev/ttyACM0. The choice is kept for "
                       "the next start and is used from the next opening of the port on."),
        this);
    intro->setWordWrap(true);

    devices_ = new QTreeWidget(this);
    devices_->setObjectName(QStringLiteral("DeviceList"));
    devices_->setRootIsDecorated(false);
    devices_->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Description"),
                               QStringLiteral("Manufacturer"), QStringLiteral("USB ids"),
                               QStringLiteral("Used by")});
    devices_->header()->setSectionResizeMode(description_column, QHeaderView::Stretch);
    connect(devices_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the list has no current row; the typed path is then left alone.
        if (item != nullptr) path_->setText(item->text(device_column));
    });

    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("DevicePath"));
    path_->setPlaceholderText(
        QStringLiteral("/dev/ttyUSB0, /dev/serial/by-id/..., /tmp/quarvo-sign"));
    for (int port = 1; port <= 2; ++port) {
        // A reference to the array's slot, so that the assignment below fills use_ itself.
        QPushButton*& use = use_[static_cast<std::size_t>(port - 1)];
        // "Use for COM&1": the port's number is the key.
        QString caption = QStringLiteral("Use for ") + port_caption(port);
        // "Use for Comm port #1" has 20 characters, so the mark goes in at 19 and gives "Use for
        // Comm port #&1", with Alt+1 as the key.
        caption.insert(caption.size() - 1, QLatin1Char('&'));
        use = new QPushButton(caption, this);
        use->setObjectName(QStringLiteral("UseForPort%1").arg(port));
        // Push buttons in a dialog are auto-default, so without this Enter in the path field could
        // press this button instead of OK.
        use->setAutoDefault(false);
        connect(use, &QPushButton::clicked, this, [this, port] { use_for_port(port); });
    }
    // Trims as use_for_port does, so a field of blanks keeps the buttons disabled.
    const auto follow_path = [this] {
        for (QPushButton* use : use_) use->setEnabled(!path_->text().trimmed().isEmpty());
    };
    connect(path_, &QLineEdit::textChanged, this, follow_path);
    // Run once by hand, since the field starts empty and has not yet sent textChanged.
    follow_path();
    auto* refresh_button = new QPushButton(QStringLiteral("&Refresh"), this);
    refresh_button->setObjectName(QStringLiteral("RefreshDevices"));
    refresh_button->setAutoDefault(false);
    connect(refresh_button, &QPushButton::clicked, this, &PortDevicesDialog::refresh);

    auto* path_row = new QHBoxLayout;
    path_row->addWidget(new QLabel(QStringLiteral("Device path:"), this));
    path_row->addWidget(path_, 1);
    for (QPushButton* use : use_) path_row->addWidget(use);

    auto* ports = new QFormLayout;
    for (int port = 1; port <= 2; ++port) {
        QLabel*& shown = port_device_[static_cast<std::size_t>(port - 1)];
        // A path of any length gives way to the window's width, whole in its tooltip.
        shown = new ElidedLabel(QString(), this);
        shown->setObjectName(QStringLiteral("Port%1Device").arg(port));
        ports->addRow(port_caption(port) + QLatin1Char(':'), shown);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(refresh_button, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(devices_, 1);
    layout->addLayout(path_row);
    layout->addLayout(ports);
    layout->addWidget(buttons);

    // Has to wait until here: it reads path_ and fills devices_ and port_device_, which are null
    // before they are made above.
    refresh();
    // The list, focused first, would put its first device in the field unasked.
    path_->setFocus();
}

void PortDevicesDialog::refresh() {
    // Fetched before the redraws, because both of them build their rows from present_.
    present_ = list_present_();
    show_devices();
    show_choice();
}

std::vector<SerialDevice> PortDevicesDialog::rows() const {
    // Both the new and the old choice go in, so a device just replaced stays in the list and can
    // be picked again even if it is unplugged.
    return devices_with(present_, {chosen_[0], chosen_[1], current_[0], current_[1]});
}

void PortDevicesDialog::use_for_port(int port) {
    const QString path = path_->text().trimmed();
    // The port becomes an array index below, and 0 would wrap round to a huge one; any port but 1
    // and 2 is ignored without a message.
    if (path.isEmpty() || (port != 1 && port != 2)) return;
    chosen_[static_cast<std::size_t>(port - 1)] = path;
    show_devices();
    show_choice();
}

void PortDevicesDialog::show_devices() {
    // Rebuilding the list moves its current row, which is no choice of the operator's.
    const QSignalBlocker quiet(devices_);
    // Were signals not blocked, a change of the current row here could reach the handler that
    // overwrites the path being typed.
    devices_->clear();
    for (const SerialDevice& device : rows()) {
        QStringList used_by;
        // A device chosen for both ports reads "Comm port #1, Comm port #2"; one chosen for
        // neither gets an empty cell.
        for (int port = 1; port <= 2; ++port)
            if (device.is(chosen_[static_cast<std::size_t>(port - 1)]))
                used_by << port_caption(port);
        auto* item = new QTreeWidgetItem(
            devices_, {device.system_location, device.description, device.manufacturer,
                       usb_ids_text(device), used_by.join(QStringLiteral(", "))});
        item->setToolTip(device_column, device.name);
        // Selects the row of the path in the field again, as clear() dropped the old selection.
        if (device.is(path_->text().trimmed())) devices_->setCurrentItem(item);
    }
    // The description column is left out because it stretches over the width the others leave.
    for (int column = device_column; column <= used_by_column; ++column)
        if (column != description_column) devices_->resizeColumnToContents(column);
}

void PortDevicesDialog::show_choice() {
    const std::vector<SerialDevice> known = rows();
    for (std::size_t i = 0; i < chosen_.size(); ++i) {
        QString text = device_summary(device_at(chosen_[i], known));
        // With /dev/ttyS0 in use and /dev/ttyUSB0 chosen, the summary ends in "  (now
        // /dev/ttyS0)"; an unchanged port gets no such ending.
        if (chosen_[i] != current_[i]) text += QStringLiteral("  (now %1)").arg(current_[i]);
        port_device_[i]->setText(text);
        port_device_[i]->setToolTip(text);
    }
}

}  // namespace quarvo
