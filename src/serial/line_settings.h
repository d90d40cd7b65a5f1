#pragma once

// The line settings text of the classic serial component, "9600,n,8,1": baud rate, parity letter,
// data bits and stop bits, separated by commas.

#include <QSerialPort>
#include <string_view>

#include "base/result.h"
#include "serial/port_error.h"

namespace quarvo {

struct LineSettings {
    qint32 baud_rate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits data_bits = QSerialPort::Data8;
    QSerialPort::StopBits stop_bits = QSerialPort::OneStop;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Baud rate: a whole number above 0. Parity: n, e, o, m or s, either case. Data bits: 5 to 8.
// Stop bits: 1, 1.5 or 2. Anything else, blanks included, is refused.
Result<LineSettings, PortError> parse_line_settings(std::string_view text);

}  // namespace quarvo
