#include "serial/mscomm.h"
#include "tests/event_loop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/serial/pty_pair.h"

namespace quarvo {
namespace {

using testing_support::wait_until;

using namespace std::string_literals;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "serial_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Every byte value, CR and LF included, in an order that shows reordering and repetition.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The owner's side of a download: takes everything waiting at each receive event, the way the
// window's receive handler does, and keeps the other events apart.
struct Receiver {
    explicit Receiver(MSComm& port) : comm(port) {
        QObject::connect(&comm, &MSComm::OnComm, [this] {
            if (comm.CommEvent() != comm_event_receive) {
                other_events.push_back(comm.CommEvent());
                return;
            }
            ++blocks;
            do {
                capture += comm.Input();
            } while (comm.InBufferCount() != 0);
        });
    }
    MSComm& comm;
    std::string capture;
    int blocks = 0;
    std::vector<std::int16_t> other_events;
};

// RThreshold 0 keeps characters waiting in the layer instead of raising receive events.
void open_quiet(MSComm& comm) {
    ASSERT_TRUE(comm.RThreshold(0).ok());
    auto opened = comm.PortOpen(true);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
}

void open_for_download(MSComm& comm) {
    ASSERT_TRUE(comm.RThreshold(1).ok());
    ASSERT_TRUE(comm.Settings("9600,n,8,1").ok());
    ASSERT_TRUE(comm.Handshaking(0).ok());
    ASSERT_TRUE(comm.InBufferCount(0).ok());
    ASSERT_TRUE(comm.InputLen(0).ok());
    auto opened = comm.PortOpen(true);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
}

class MSCommTest : public ::testing::Test {
  protected:
    void SetUp() override { application(); }
};

TEST_F(MSCommTest, StartsWithTheClassicStoredSettings) {
    MSComm comm("/dev/null-1", "/dev/null-2");
    EXPECT_EQ(comm.CommPort(), 1);
    EXPECT_EQ(comm.Settings(), "9600,n,8,1");
    EXPECT_EQ(comm.Handshaking(), 0);
    EXPECT_EQ(comm.InputLen(), 0);
    EXPECT_EQ(comm.InBufferCount(), 0);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(comm.CommEvent(), 0);
    EXPECT_EQ(comm.Input(), "");
}

TEST_F(MSCommTest, RefusedValuesLeaveTheSettingAsItWas) {
    struct Refusal {
        const char* what;
        std::function<Result<Done, PortError>(MSComm&)> set;
        std::function<long(const MSComm&)> get;
        const char* words;
    };
    const Refusal refusals[] = {
        {"CommPort 0", [](MSComm& c) { return c.CommPort(0); },
         [](const MSComm& c) { return long{c.CommPort()}; }, "port 1 or 2"},
        {"CommPort 3", [](MSComm& c) { return c.CommPort(3); },
         [](const MSComm& c) { return long{c.CommPort()}; }, "port 1 or 2"},
        {"Handshaking 3", [](MSComm& c) { return c.Handshaking(3); },
         [](const MSComm& c) { return long{c.Handshaking()}; }, "together"},
        {"Handshaking -1", [](MSComm& c) { return c.Handshaking(-1); },
         [](const MSComm& c) { return long{c.Handshaking()}; }, "must be 0"},
        {"Handshaking 4", [](MSComm& c) { return c.Handshaking(4); },
         [](const MSComm& c) { return long{c.Handshaking()}; }, "must be 0"},
        {"RThreshold -1", [](MSComm& c) { return c.RThreshold(-1); },
         [](const MSComm& c) { return long{c.RThreshold()}; }, "below 0"},
        {"InputLen -1", [](MSComm& c) { return c.InputLen(-1); },
         [](const MSComm& c) { return long{c.InputLen()}; }, "below 0"},
        {"InBufferCount 5", [](MSComm& c) { return c.InBufferCount(5); },
         [](const MSComm& c) { return long(c.InBufferCount()); }, "emptied"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        MSComm comm("/dev/null-1", "/dev/null-2");
        long before = r.get(comm);
        auto result = r.set(comm);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error().message.find(r.words), std::string::npos)
            << result.error().message;
        EXPECT_EQ(r.get(comm), before);
    }

    MSComm comm("/dev/null-1", "/dev/null-2");
    auto refused = comm.Settings("9600,n,8");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(comm.Settings(), "9600,n,8,1");
    ASSERT_TRUE(comm.Settings("19200,e,7,2").ok());
    EXPECT_EQ(comm.Settings(), "19200,e,7,2");
    ASSERT_TRUE(comm.CommPort(2).ok());
    EXPECT_EQ(comm.CommPort(), 2);
    ASSERT_TRUE(comm.Handshaking(2).ok());
    EXPECT_EQ(comm.Handshaking(), 2);
}

TEST_F(MSCommTest, OpeningAMissingDeviceFailsWithAValue) {
    MSComm comm("/nonexistent-quarvo/ttyS0", "/nonexistent-quarvo/ttyS1");
    int events = 0;
    QObject::connect(&comm, &MSComm::OnComm, [&] { ++events; });
    ASSERT_TRUE(comm.CommPort(2).ok());
    auto opened = comm.PortOpen(true);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, QSerialPort::DeviceNotFoundError);
    EXPECT_EQ(opened.error().message,
              "Comm port #2 (/nonexistent-quarvo/ttyS1): The serial port does not exist on this "
              "computer.");
    EXPECT_FALSE(comm.PortOpen());
    // The failed opening keeps the port number for the next try.
    EXPECT_EQ(comm.CommPort(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, 0);
}

TEST_F(MSCommTest, PortNumbersChooseTheirDevices) {
    PtyPair second;
    MSComm comm("/nonexistent-quarvo/ttyS0", second.device());
    Receiver receiver(comm);
    ASSERT_FALSE(comm.PortOpen(true).ok());
    ASSERT_TRUE(comm.CommPort(2).ok());
    open_for_download(comm);
    ASSERT_TRUE(second.write("port two"));
    ASSERT_TRUE(wait_until([&] { return receiver.capture.size() == 8; }));
    EXPECT_EQ(receiver.capture, "port two");
}

// A device chosen while the port is open waits for the next opening, as the window's choice does.
TEST_F(MSCommTest, ANewDeviceIsOpenedFromTheNextOpeningOn) {
    PtyPair first;
    PtyPair second;
    MSComm comm(first.device(), "/nonexistent-quarvo/ttyS1");
    Receiver receiver(comm);
    open_for_download(comm);
    comm.set_device(1, second.device());
    EXPECT_EQ(comm.device(1), second.device());
    ASSERT_TRUE(first.write("old"));
    ASSERT_TRUE(wait_until([&] { return receiver.capture == "old"; }));
    // Until it closes, what goes wrong is said of the device it is open on.
    first.close_master();
    ASSERT_TRUE(wait_until([&] { return !comm.PortOpen(); }));
    EXPECT_NE(comm.error_text().find("(" + first.device().toStdString() + ")"), std::string::npos)
        << comm.error_text();

    open_for_download(comm);
    ASSERT_TRUE(second.write("new"));
    ASSERT_TRUE(wait_until([&] { return receiver.capture == "oldnew"; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.capture, "oldnew");
}

TEST_F(MSCommTest, APortHeldElsewhereCannotBeOpened) {
    PtyPair line;
    MSComm holder(line.device(), line.device());
    MSComm other(line.device(), line.device());
    open_quiet(holder);

    auto refused = other.PortOpen(true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, QSerialPort::PermissionError);
    EXPECT_NE(refused.error().message.find("in use by another program"), std::string::npos)
        << refused.error().message;
    EXPECT_FALSE(other.PortOpen());

    ASSERT_TRUE(holder.PortOpen(false).ok());
    auto opened = other.PortOpen(true);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
}

TEST_F(MSCommTest, ADeviceWithoutPermissionCannotBeOpened) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens every device";
    PtyPair line;
    ASSERT_EQ(::chmod(line.device().toLocal8Bit().constData(), 0), 0);
    MSComm comm(line.device(), line.device());
    auto refused = comm.PortOpen(true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, QSerialPort::PermissionError);
    EXPECT_FALSE(comm.PortOpen());
}

TEST_F(MSCommTest, OpensClosesAndOpensAgain) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    open_for_download(comm);
    EXPECT_TRUE(comm.PortOpen());

    auto twice = comm.PortOpen(true);
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().code, QSerialPort::OpenError);
    auto switched = comm.CommPort(2);
    ASSERT_FALSE(switched.ok());
    EXPECT_EQ(comm.CommPort(), 1);
    EXPECT_TRUE(comm.PortOpen());

    ASSERT_TRUE(comm.PortOpen(false).ok());
    EXPECT_FALSE(comm.PortOpen());
    ASSERT_TRUE(comm.PortOpen(false).ok());

    // As after "<< Download Another File": the same port, opened again at once.
    Receiver receiver(comm);
    open_for_download(comm);
    ASSERT_TRUE(line.write("again"));
    ASSERT_TRUE(wait_until([&] { return receiver.capture == "again"; }));
}

TEST_F(MSCommTest, ArrivingCharactersRaiseReceiveEvents) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    Receiver receiver(comm);
    open_for_download(comm);
    const std::string dump = "0001,A,045,\r\n0002,R,052,\r\n\xff\x00*"s;
    ASSERT_TRUE(line.write(dump));
    ASSERT_TRUE(wait_until([&] { return receiver.capture.size() == dump.size(); }));
    EXPECT_EQ(receiver.capture, dump);
    EXPECT_GE(receiver.blocks, 1);
    EXPECT_EQ(comm.CommEvent(), comm_event_receive);
    EXPECT_EQ(comm.InBufferCount(), 0);
    EXPECT_TRUE(receiver.other_events.empty());
}

TEST_F(MSCommTest, TheThresholdDecidesWhenToRaise) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    int events = 0;
    QObject::connect(&comm, &MSComm::OnComm, [&] { ++events; });

    open_quiet(comm);
    ASSERT_TRUE(line.write("abc"));
    ASSERT_TRUE(wait_until([&] { return comm.InBufferCount() == 3; }));
    EXPECT_EQ(events, 0);

    ASSERT_TRUE(comm.RThreshold(5).ok());
    ASSERT_TRUE(line.write("d"));
    ASSERT_TRUE(wait_until([&] { return comm.InBufferCount() == 4; }));
    EXPECT_EQ(events, 0);
    ASSERT_TRUE(line.write("e"));
    ASSERT_TRUE(wait_until([&] { return events > 0; }));
    EXPECT_EQ(comm.CommEvent(), comm_event_receive);
    EXPECT_EQ(comm.Input(), "abcde");
}

TEST_F(MSCommTest, InputLenLimitsEachRead) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    open_quiet(comm);
    ASSERT_TRUE(line.write("0123456789"));
    ASSERT_TRUE(wait_until([&] { return comm.InBufferCount() == 10; }));

    ASSERT_TRUE(comm.InputLen(4).ok());
    EXPECT_EQ(comm.Input(), "0123");
    EXPECT_EQ(comm.InBufferCount(), 6);
    ASSERT_TRUE(line.write("AB"));
    ASSERT_TRUE(wait_until([&] { return comm.InBufferCount() == 8; }));
    EXPECT_EQ(comm.Input(), "4567");
    EXPECT_EQ(comm.Input(), "89AB");
    EXPECT_EQ(comm.Input(), "");
    EXPECT_EQ(comm.InBufferCount(), 0);
}

TEST_F(MSCommTest, SettingInBufferCountToZeroEmptiesTheBuffer) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    open_quiet(comm);
    ASSERT_TRUE(line.write("stale characters"));
    ASSERT_TRUE(wait_until([&] { return comm.InBufferCount() == 16; }));
    ASSERT_TRUE(comm.InBufferCount(0).ok());
    EXPECT_EQ(comm.InBufferCount(), 0);
    EXPECT_EQ(comm.Input(), "");

    ASSERT_TRUE(line.write("fresh"));
    ASSERT_TRUE(wait_until([&] { return comm.InBufferCount() == 5; }));
    EXPECT_EQ(comm.Input(), "fresh");
}

TEST_F(MSCommTest, OpeningDiscardsWhatTheLineHeldWhileThePortWasClosed) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    open_quiet(comm);
    ASSERT_TRUE(comm.PortOpen(false).ok());
    // The sign goes on sending after the port has closed; the line holds it for the next reader.
    ASSERT_TRUE(line.write("stale"));
    ASSERT_TRUE(wait_until([&] { return line.waiting() == 5; }));

    Receiver receiver(comm);
    open_for_download(comm);
    EXPECT_EQ(comm.InBufferCount(), 0);
    ASSERT_TRUE(line.write("fresh"));
    ASSERT_TRUE(wait_until([&] { return receiver.capture.size() >= 5; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.capture, "fresh");
}

TEST_F(MSCommTest, ClosingKeepsWhatWaits) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    open_quiet(comm);
    ASSERT_TRUE(line.write("waiting"));
    ASSERT_TRUE(wait_until([&] { return comm.InBufferCount() == 7; }));
    ASSERT_TRUE(comm.PortOpen(false).ok());
    EXPECT_EQ(comm.Input(), "waiting");
}

TEST_F(MSCommTest, AVanishedDeviceLosesNothingThatArrived) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    std::vector<std::int16_t> events;
    QObject::connect(&comm, &MSComm::OnComm, [&] { events.push_back(comm.CommEvent()); });
    open_quiet(comm);
    const std::string arrived = pattern(3000);
    ASSERT_TRUE(line.write(arrived));
    ASSERT_TRUE(wait_until([&] { return comm.InBufferCount() == 3000; }));

    line.close_master();
    ASSERT_TRUE(wait_until([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::int16_t>{comm_event_device_lost});
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_NE(comm.error_text().find("no longer available"), std::string::npos)
        << comm.error_text();
    EXPECT_EQ(comm.Input(), arrived);

    // The operator can go on with another line.
    PtyPair other;
    MSComm again(other.device(), other.device());
    Receiver receiver(again);
    open_for_download(again);
    ASSERT_TRUE(other.write("next"));
    EXPECT_TRUE(wait_until([&] { return receiver.capture == "next"; }));
}

TEST_F(MSCommTest, ADeviceVanishingMidDownloadIsReportedOnce) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    Receiver receiver(comm);
    open_for_download(comm);
    const std::string sent = pattern(20000);
    const std::string first = sent.substr(0, 5000);
    ASSERT_TRUE(line.write(first));
    ASSERT_TRUE(wait_until([&] { return receiver.capture.size() == first.size(); }));

    // The rest goes out and the device disappears before the layer has read it all.
    std::thread sign([&] {
        line.write(sent.substr(first.size()));
        line.close_master();
    });
    bool lost = wait_until([&] { return !receiver.other_events.empty(); }, 15000);
    sign.join();
    ASSERT_TRUE(lost);
    // Whatever is still queued is handled before the count of reports is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.other_events, std::vector<std::int16_t>{comm_event_device_lost});
    EXPECT_FALSE(comm.PortOpen());
    std::string everything = receiver.capture + comm.Input();
    ASSERT_GE(everything.size(), first.size());
    EXPECT_EQ(everything, sent.substr(0, everything.size()));
}

TEST_F(MSCommTest, AMegabyteArrivesCompleteAndInOrder) {
    PtyPair line;
    MSComm comm(line.device(), line.device());
    Receiver receiver(comm);
    open_for_download(comm);
    const std::string dump = pattern(1 << 20);

    std::thread sign([&] { line.write(dump); });
    bool complete = wait_until([&] { return receiver.capture.size() >= dump.size(); }, 60000);
    sign.join();
    ASSERT_TRUE(complete) << receiver.capture.size() << " of " << dump.size();
    EXPECT_TRUE(receiver.capture == dump);
    EXPECT_TRUE(receiver.other_events.empty());
}

}  // namespace
}  // namespace quarvo
