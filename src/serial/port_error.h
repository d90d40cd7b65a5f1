#pragma once

// What the serial port layer reports when it cannot do what it was asked, in the operator's words.

#include <QSerialPort>
#include <string>

namespace quarvo {

struct PortError {
    // Qt's code for the failure. A value refused before it reaches the port (line settings, a
    // port number) carries UnsupportedOperationError; opening a port twice carries OpenError.
    QSerialPort::SerialPortError code = QSerialPort::UnknownError;
    // One sentence or two for a message box, Latin-1.
    std::string message;
};

// The one table from Qt's port errors to the operator's words; empty for NoError.
std::string port_error_message(QSerialPort::SerialPortError error);

}  // namespace quarvo
