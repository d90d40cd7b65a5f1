#include "serial/line_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace quarvo {
namespace {

struct SettingsCase {
    const char* text;
    std::optional<LineSettings> settings;  // nullopt: refused
    const char* reason = "";               // part of the refusal's message
};

TEST(LineSettings, ParsesOrRefuses) {
    const SettingsCase cases[] = {
        {"9600,n,8,1",
         LineSettings{9600, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop}},
        {"19200,E,7,2",
         LineSettings{19200, QSerialPort::EvenParity, QSerialPort::Data7, QSerialPort::TwoStop}},
        {"300,o,5,1.5", LineSettings{300, QSerialPort::OddParity, QSerialPort::Data5,
                                     QSerialPort::OneAndHalfStop}},
        {"115200,M,6,1",
         LineSettings{115200, QSerialPort::MarkParity, QSerialPort::Data6, QSerialPort::OneStop}},
        {"1200,s,8,2",
         LineSettings{1200, QSerialPort::SpaceParity, QSerialPort::Data8, QSerialPort::TwoStop}},
        {"", std::nullopt, "four parts"},
        {"9600", std::nullopt, "four parts"},
        {"9600,n,8", std::nullopt, "four parts"},
        {"9600,n,8,1,", std::nullopt, "four parts"},
        {"9600,n,8,1,1", std::nullopt, "four parts"},
        {"0,n,8,1", std::nullopt, "baud rate"},
        {"-9600,n,8,1", std::nullopt, "baud rate"},
        {"+9600,n,8,1", std::nullopt, "baud rate"},
        {" 9600,n,8,1", std::nullopt, "baud rate"},
        {"9600.0,n,8,1", std::nullopt, "baud rate"},
        {"99999999999,n,8,1", std::nullopt, "baud rate"},
        {",n,8,1", std::nullopt, "baud rate"},
        {"9600,x,8,1", std::nullopt, "parity"},
        {"9600,,8,1", std::nullopt, "parity"},
        {"9600,no,8,1", std::nullopt, "parity"},
        {"9600,n,4,1", std::nullopt, "data bits"},
        {"9600,n,9,1", std::nullopt, "data bits"},
        {"9600,n,08,1", std::nullopt, "data bits"},
        {"9600,n,8,3", std::nullopt, "stop bits"},
        {"9600,n,8,1.0", std::nullopt, "stop bits"},
        {"9600,n,8, 1", std::nullopt, "stop bits"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_line_settings(c.text);
        if (c.settings) {
            EXPECT_TRUE(parsed.ok()) << parsed.error().message;
            if (!parsed.ok()) continue;
            EXPECT_EQ(*parsed, *c.settings);
        } else {
            EXPECT_FALSE(parsed.ok());
            if (parsed.ok()) continue;
            EXPECT_EQ(parsed.error().code, QSerialPort::UnsupportedOperationError);
            const std::string& message = parsed.error().message;
            EXPECT_NE(message.find('"' + std::string(c.text) + '"'), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(PortErrorMessage, EveryErrorHasItsOwnWords) {
    const QSerialPort::SerialPortError errors[] = {
        QSerialPort::DeviceNotFoundError,
        QSerialPort::PermissionError,
        QSerialPort::OpenError,
        QSerialPort::WriteError,
        QSerialPort::ReadError,
        QSerialPort::ResourceError,
        QSerialPort::UnsupportedOperationError,
        QSerialPort::UnknownError,
        QSerialPort::TimeoutError,
        QSerialPort::NotOpenError,
    };
    std::set<std::string> seen;
    for (auto error : errors) {
        std::string message = port_error_message(error);
        EXPECT_FALSE(message.empty()) << error;
        EXPECT_TRUE(seen.insert(message).second) << "shared by " << error << ": " << message;
    }
    EXPECT_EQ(port_error_message(QSerialPort::NoError), "");
}

}  // namespace
}  // namespace quarvo
