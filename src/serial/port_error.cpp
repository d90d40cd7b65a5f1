#include "serial/port_error.h"

namespace quarvo {

std::string port_error_message(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::NoError:
            return {};
        case QSerialPort::DeviceNotFoundError:
            return "The serial port does not exist on this computer.";
        case QSerialPort::PermissionError:
            // Qt reports a port held by another program (its lock file or exclusive mode) and a
            // device this user may not open with the same code.
            return "The serial port is in use by another program, or this user may not open it.";
        case QSerialPort::OpenError:
            return "The serial port is already open.";
        case QSerialPort::NotOpenError:
            return "The serial port is not open.";
        case QSerialPort::WriteError:
            return "Characters could not be sent through the serial port.";
        case QSerialPort::ReadError:
            return "Characters could not be read from the serial port.";
        case QSerialPort::ResourceError:
            return "The serial port is no longer available: the cable or the USB adapter may have "
                   "been unplugged. Everything received until then is kept.";
        case QSerialPort::UnsupportedOperationError:
            return "The serial port does not support these settings.";
        case QSerialPort::TimeoutError:
            return "The serial port did not answer in time.";
        case QSerialPort::UnknownError:
            break;
    }
    return "The serial port reported an unexpected error.";
}

}  // namespace quarvo
