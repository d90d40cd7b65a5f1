#include "serial/mscomm.h"
#include "text/latin1_text.h"

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace quarvo {

namespace {

Failure<PortError> refuse(std::string message) {
    return fail(PortError{QSerialPort::UnsupportedOperationError, std::move(message)});
}

QSerialPort::FlowControl flow_control_of(std::int32_t mode) {
    return mode == 1   ? QSerialPort::SoftwareControl
           : mode == 2 ? QSerialPort::HardwareControl
                       : QSerialPort::NoFlowControl;
}

// Linux reports a hung-up line (USB adapter pulled, pseudo-terminal closed) as a read of no
// characters, which Qt calls ReadError and repeats at every notification; the descriptor's
// hang-up flag tells that apart from a passing read failure.
bool line_hung_up(const QSerialPort& port) {
#ifdef Q_OS_UNIX
    pollfd descriptor{port.handle(), POLLIN, 0};
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLNVAL)) != 0;
#else
    return false;
#endif
}

}  // namespace

MSComm::MSComm(QString port1_device, QString port2_device, QObject* parent)
    : QObject(parent),
      port1_device_(std::move(port1_device)),
      port2_device_(std::move(port2_device)),
      port_(new QSerialPort(this)) {
    // 0 leaves QSerialPort's own buffer unbounded: a character is never dropped for want of room.
    port_->setReadBufferSize(0);
    connect(port_, &QSerialPort::readyRead, this, &MSComm::on_ready_read);
    connect(port_, &QSerialPort::errorOccurred, this, &MSComm::on_error);
}

const QString& MSComm::device_of(std::int16_t port) const {
    return port == 2 ? port2_device_ : port1_device_;
}

void MSComm::set_device(std::int16_t port, QString device) {
    (port == 2 ? port2_device_ : port1_device_) = std::move(device);
}

std::string MSComm::port_label(std::int16_t port) const {
    // An open port stays on its device when another one has been chosen meanwhile.
    const QString& device =
        port_->isOpen() && port == comm_port_ ? opened_device_ : device_of(port);
    return "Comm port #" + std::to_string(port) + " (" + to_latin1(device) + ")";
}

Result<Done, PortError> MSComm::CommPort(std::int16_t port) {
    if (port_->isOpen())
        return fail(PortError{QSerialPort::OpenError,
                              "Close the serial port before choosing another one."});
    if (port != 1 && port != 2)
        return refuse("There is no Comm port #" + std::to_string(port) + ": choose port 1 or 2.");
    comm_port_ = port;
    return Done{};
}

Result<Done, PortError> MSComm::apply_line_settings() {
    bool applied = port_->setBaudRate(settings_.baud_rate) && port_->setParity(settings_.parity) &&
                   port_->setDataBits(settings_.data_bits) &&
                   port_->setStopBits(settings_.stop_bits) &&
                   port_->setFlowControl(flow_control_of(handshaking_));
    if (applied) return Done{};
    return fail(PortError{port_->error(),
                          port_label(comm_port_) + ": " + port_error_message(port_->error())});
}

Result<Done, PortError> MSComm::Settings(std::string_view text) {
    auto parsed = parse_line_settings(text);
    if (!parsed) return fail(parsed.error());
    LineSettings previous = settings_;
    settings_ = *parsed;
    // A closed port only stores them; open() applies them.
    auto applied = apply_line_settings();
    if (!applied) {
        settings_ = previous;
        (void)apply_line_settings();
        return applied;
    }
    settings_text_ = std::string(text);
    return Done{};
}

Result<Done, PortError> MSComm::Handshaking(std::int32_t mode) {
    if (mode == 3)
        return refuse("XON/XOFF and RTS/CTS handshaking together are not available; choose one.");
    if (mode < 0 || mode > 3)
        return refuse("The handshaking must be 0 (none), 1 (XON/XOFF) or 2 (RTS/CTS).");
    std::int32_t previous = handshaking_;
    handshaking_ = mode;
    auto applied = apply_line_settings();
    if (!applied) {
        handshaking_ = previous;
        (void)apply_line_settings();
    }
    return applied;
}

Result<Done, PortError> MSComm::RThreshold(std::int16_t count) {
    if (count < 0) return refuse("The receive threshold cannot be below 0.");
    r_threshold_ = count;
    return Done{};
}

Result<Done, PortError> MSComm::InputLen(std::int16_t count) {
    if (count < 0) return refuse("The input length cannot be below 0.");
    input_len_ = count;
    return Done{};
}

std::int64_t MSComm::InBufferCount() const {
    return static_cast<std::int64_t>(received_.size() - head_) + port_->bytesAvailable();
}

Result<Done, PortError> MSComm::InBufferCount(std::int16_t count) {
    if (count != 0) return refuse("The receive buffer can only be emptied (set to 0).");
    received_.clear();
    head_ = 0;
    // Also drops what the driver holds, as the classic component does.
    if (port_->isOpen()) port_->clear(QSerialPort::Input);
    return Done{};
}

Result<Done, PortError> MSComm::PortOpen(bool open) {
    if (!open) {
        if (port_->isOpen()) {
            take_arrivals();
            port_->close();
        }
        return Done{};
    }
    if (port_->isOpen())
        return fail(
            PortError{QSerialPort::OpenError,
                      port_label(comm_port_) + ": " + port_error_message(QSerialPort::OpenError)});

    opened_device_ = device_of(comm_port_);
    port_->setPortName(opened_device_);
    auto stored = apply_line_settings();
    if (!stored) return stored;
    opening_ = true;
    // Read-only: the system never transmits. QSerialPort opens exclusively (lock file and
    // TIOCEXCL), so a port another program holds fails here.
    bool opened = port_->open(QIODevice::ReadOnly);
    opening_ = false;
    if (opened) {
        // The driver still holds what reached the device while the port was closed (the sign
        // sending on after an early finish, or noise); a capture starts with what comes after.
        port_->clear(QSerialPort::Input);
        return Done{};
    }
    QSerialPort::SerialPortError code = port_->error();
    port_->clearError();
    return fail(PortError{code, port_label(comm_port_) + ": " + port_error_message(code)});
}

void MSComm::take_arrivals() {
    qint64 available = port_->bytesAvailable();
    if (available <= 0) return;
    std::size_t waiting = static_cast<std::size_t>(available);
    // Grow geometrically rather than by exactly what arrived, so appends stay amortised.
    std::size_t old_size = received_.size();
    if (received_.capacity() < old_size + waiting)
        received_.reserve(std::max(old_size + waiting, 2 * received_.capacity()));
    received_.resize(old_size + waiting);
    qint64 read = port_->read(received_.data() + old_size, available);
    received_.resize(old_size + static_cast<std::size_t>(std::max<qint64>(read, 0)));
}

std::string MSComm::Input() {
    take_arrivals();
    std::size_t waiting = received_.size() - head_;
    std::size_t taken =
        input_len_ > 0 ? std::min(waiting, static_cast<std::size_t>(input_len_)) : waiting;
    std::string input;
    if (head_ == 0 && taken == received_.size()) {
        input.swap(received_);
    } else {
        input.assign(received_, head_, taken);
        head_ += taken;
        // Drop the taken front once it outweighs what still waits, so memory stays bounded.
        if (head_ == received_.size()) {
            received_.clear();
            head_ = 0;
        } else if (head_ > received_.size() / 2) {
            received_.erase(0, head_);
            head_ = 0;
        }
    }
    return input;
}

void MSComm::raise(std::int16_t event) {
    comm_event_ = event;
    emit OnComm();
}

void MSComm::raise_receive_if_due() {
    if (r_threshold_ > 0 && InBufferCount() >= r_threshold_) raise(comm_event_receive);
}

void MSComm::on_ready_read() {
    take_arrivals();
    raise_receive_if_due();
}

void MSComm::on_error(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || opening_ || !port_->isOpen()) return;
    // Named while open, before the closing below.
    const std::string label = port_label(comm_port_);
    if (error == QSerialPort::ResourceError ||
        (error == QSerialPort::ReadError && line_hung_up(*port_))) {
        error = QSerialPort::ResourceError;
        // Whatever Qt still holds would go with close(): take it first, and let the owner
        // collect it as an ordinary receive before it learns that the device is gone.
        take_arrivals();
        raise_receive_if_due();
        if (port_->isOpen()) port_->close();
        error_text_ = label + ": " + port_error_message(error);
        raise(comm_event_device_lost);
        return;
    }
    error_text_ = label + ": " + port_error_message(error);
    port_->clearError();
    raise(comm_event_read_error);
}

}  // namespace quarvo
