#pragma once

// The serial communications component of the window, MSComm1: the operations of the classic
// component that the download relies on, over QSerialPort, on the owner's thread. A property is
// read by calling it without an argument and set by calling it with one; a setting that can be
// refused returns a Result whose failure holds the operator's words.

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "serial/line_settings.h"
#include "serial/port_error.h"

namespace quarvo {

// Values of CommEvent. 2 is the classic component's "characters received". Qt reports no break,
// framing, parity or overrun conditions, so the classic numbers for those (1001 to 1011) never
// occur; the two values above that range are this layer's own.
inline constexpr std::int16_t comm_event_receive = 2;
// The device went away while open (USB adapter pulled, pseudo-terminal closed). The port is closed
// by then, and every character that arrived before waits in the receive buffer or was delivered.
inline constexpr std::int16_t comm_event_device_lost = 1100;
// The port reported a read failure but stays open.
inline constexpr std::int16_t comm_event_read_error = 1101;

class MSComm : public QObject {
    Q_OBJECT
  public:
    // The devices behind port numbers 1 and 2, e.g. "COM1" or "/dev/ttyS0".
    MSComm(QString port1_device, QString port2_device, QObject* parent = nullptr);

    // The device behind port number 1 or 2. A new one is opened from the next opening on; an open
    // port stays on the device it was opened on.
    const QString& device(std::int16_t port) const { return device_of(port); }
    void set_device(std::int16_t port, QString device);

    // 1 or 2; only while the port is closed. The number is kept for the next opening.
    std::int16_t CommPort() const { return comm_port_; }
    Result<Done, PortError> CommPort(std::int16_t port);

    // "9600,n,8,1" and the like (see parse_line_settings); applied at once when the port is open.
    const std::string& Settings() const { return settings_text_; }
    Result<Done, PortError> Settings(std::string_view text);

    // Numbered as the classic component numbers them: 0 none, 1 XON/XOFF, 2 RTS/CTS. 3 (both at
    // once) is refused: QSerialPort cannot do both.
    std::int32_t Handshaking() const { return handshaking_; }
    Result<Done, PortError> Handshaking(std::int32_t mode);

    // OnComm with CommEvent 2 is raised when at least this many characters wait; 0 raises none.
    std::int16_t RThreshold() const { return r_threshold_; }
    Result<Done, PortError> RThreshold(std::int16_t count);

    // The most characters one read of Input takes; 0 takes all.
    std::int16_t InputLen() const { return input_len_; }
    Result<Done, PortError> InputLen(std::int16_t count);

    // The characters waiting. The receive buffer is not limited to the classic 1024 characters,
    // so the count is wider than the classic 16 bits.
    std::int64_t InBufferCount() const;
    // Only 0 may be set: it empties the receive buffer, the port's own included.
    Result<Done, PortError> InBufferCount(std::int16_t count);

    bool PortOpen() const { return port_->isOpen(); }
    // true opens the device of CommPort exclusively with the current settings and discards what
    // the driver held from before the opening; false closes it. Closing keeps the characters
    // already waiting; InBufferCount(0) empties them.
    Result<Done, PortError> PortOpen(bool open);

    // The characters waiting, one per received byte, in arrival order (at most InputLen when it
    // is above 0); they leave the receive buffer.
    std::string Input();

    // Why OnComm was last raised; 0 before the first event.
    std::int16_t CommEvent() const { return comm_event_; }

    // The operator's words for the last error event (CommEvent other than 2); empty before one.
    const std::string& error_text() const { return error_text_; }

  signals:
    // Raised on the owner's thread, from its event loop, between other events.
    void OnComm();

  private:
    const QString& device_of(std::int16_t port) const;
    std::string port_label(std::int16_t port) const;
    Result<Done, PortError> apply_line_settings();
    // Moves what QSerialPort holds into the receive buffer, which survives closing the port.
    void take_arrivals();
    void raise_receive_if_due();
    void raise(std::int16_t event);
    void on_ready_read();
    void on_error(QSerialPort::SerialPortError error);

    QString port1_device_;
    QString port2_device_;
    // The device of the last opening, which the open port stays on.
    QString opened_device_;
    QSerialPort* port_;
    std::int16_t comm_port_ = 1;
    std::string settings_text_ = "9600,n,8,1";
    LineSettings settings_;
    std::int32_t handshaking_ = 0;
    std::int16_t r_threshold_ = 0;
    std::int16_t input_len_ = 0;
    std::int16_t comm_event_ = 0;
    std::string error_text_;
    // Receive buffer: characters from head_ on are waiting. Reads advance head_ instead of erasing
    // the front, so appending and taking stay amortised constant time per character.
    std::string received_;
    std::size_t head_ = 0;
    // Open failures come back as values, so errors Qt signals during open() raise no event.
    bool opening_ = false;
};

}  // namespace quarvo
