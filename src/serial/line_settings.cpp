#include "serial/line_settings.h"

#include <array>
#include <charconv>
#include <string>

namespace quarvo {

namespace {

Failure<PortError> refuse(std::string_view text, std::string_view reason) {
    std::string message = "The line settings \"";
    message += text;
    message += "\" cannot be used: ";
    message += reason;
    message += ".";
    return fail(PortError{QSerialPort::UnsupportedOperationError, std::move(message)});
}

bool read_baud_rate(std::string_view field, qint32& baud_rate) {
    if (field.empty()) return false;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
    }
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), baud_rate);
    return error == std::errc{} && end == field.data() + field.size() && baud_rate > 0;
}

bool read_parity(std::string_view field, QSerialPort::Parity& parity) {
    if (field.size() != 1) return false;
    switch (field[0]) {
        case 'n':
        case 'N':
            parity = QSerialPort::NoParity;
            return true;
        case 'e':
        case 'E':
            parity = QSerialPort::EvenParity;
            return true;
        case 'o':
        case 'O':
            parity = QSerialPort::OddParity;
            return true;
        case 'm':
        case 'M':
            parity = QSerialPort::MarkParity;
            return true;
        case 's':
        case 'S':
            parity = QSerialPort::SpaceParity;
            return true;
    }
    return false;
}

bool read_data_bits(std::string_view field, QSerialPort::DataBits& data_bits) {
    if (field.size() != 1 || field[0] < '5' || field[0] > '8') return false;
    data_bits = static_cast<QSerialPort::DataBits>(field[0] - '0');
    return true;
}

bool read_stop_bits(std::string_view field, QSerialPort::StopBits& stop_bits) {
    if (field == "1")
        stop_bits = QSerialPort::OneStop;
    else if (field == "1.5")
        stop_bits = QSerialPort::OneAndHalfStop;
    else if (field == "2")
        stop_bits = QSerialPort::TwoStop;
    else
        return false;
    return true;
}

}  // namespace

Result<LineSettings, PortError> parse_line_settings(std::string_view text) {
    std::array<std::string_view, 4> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        if (count == fields.size())
            return refuse(text, "it must have four parts, as in \"9600,n,8,1\"");
        fields[count++] =
            text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (count != fields.size())
        return refuse(text, "it must have four parts, as in \"9600,n,8,1\"");

    LineSettings settings;
    if (!read_baud_rate(fields[0], settings.baud_rate))
        return refuse(text, "the baud rate must be a whole number above 0");
    if (!read_parity(fields[1], settings.parity))
        return refuse(text, "the parity must be n, e, o, m or s");
    if (!read_data_bits(fields[2], settings.data_bits))
        return refuse(text, "the data bits must be 5, 6, 7 or 8");
    if (!read_stop_bits(fields[3], settings.stop_bits))
        return refuse(text, "the stop bits must be 1, 1.5 or 2");
    return settings;
}

}  // namespace quarvo
