/*
 * Checks how dial strings are built, how port numbers become device paths, and how a serial line
 * opens, sends and fails. For the line itself, PortMap points a port number at one end of a pty
 * pair, SerialLine opens that port, and the test reads the bytes at the other end.
 */
#include "platform/modem.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "pty_pair.h"
#include "test_folders.h"
#include "xbase/error.h"

namespace {

using platform_test::PortMap;

// Gives the code of the xbase::Error that step throws, or 0 if it throws nothing. Exceptions of
// other types pass through and fail the test.
int error_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const xbase::Error& e) {
        return e.code();
    }
    return 0;
}

TEST(ModemTest, DialStringsCarryOnlyDialCharactersOnOneLine) {
    struct Case {
        const char* prefix;
        const char* number;
        const char* command;
    } cases[] = {
        {"atdt", "02-123-4567", "atdt02-123-4567\r"},
        {"", "123-4567", "atdt123-4567\r"},         // blank prefix: tone dialling
        {"   ", "  9,02 123  ", "atdt9,02 123\r"},  // padding is no pause
        {"atdp", "*23#+82W1P2T3", "atdp*23#+82W1P2T3\r"},
        {"atdt", "123;ATZ", "atdt123\r"},     // ";" would start commands of its own
        {"atdt", "123\rATH\n", "atdt123\r"},  // so would a line end
        {"atdt", "02)123(4567 ext.9", "atdt021234567 t9\r"},
        {"at\rdt", "1", "atdt1\r"},  // the stored prefix cannot end the line either
        {"atdt", "", "atdt\r"},
    };
    // A number ends at the first ";" or line end; dropping just that character would not do, since
    // the T of "ATZ" is a dial character and would leave "123T". Other foreign characters are
    // skipped one by one, so "ext.9" becomes "t9".
    for (const auto& c : cases) {
        EXPECT_EQ(platform::dial_command(c.prefix, c.number), c.command) << c.number;
    }
    EXPECT_EQ(platform::dial_characters("0-9 *#,+-WPTwpt:!aZ;1"), "0-9 *#,+-WPTwpt");
}

TEST(ModemTest, PortsMapToDevicesBySetting) {
    // Only port 3 has a setting. Ports 1 to 8 otherwise map to ttyS0 to ttyS7, one lower than the
    // port, and numbers outside that range give an empty path.
    PortMap map(3, "/dev/ttyUSB0");
    EXPECT_EQ(platform::serial_device(3), "/dev/ttyUSB0");
    EXPECT_EQ(platform::serial_device(1), "/dev/ttyS0");
    EXPECT_EQ(platform::serial_device(8), "/dev/ttyS7");
    EXPECT_EQ(platform::serial_device(0), "");
    EXPECT_EQ(platform::serial_device(9), "");
}

TEST(ModemTest, TheDialStringArrivesAtTheOtherEndOfTheLine) {
    platform_test::PtyPair pty;
    ASSERT_TRUE(pty.ready()) << "socat (a test dependency) did not make a line";
    PortMap map(4, pty.modem_end());
    platform::SerialLine line(4);
    line.open();
    ASSERT_TRUE(line.is_open());
    line.send(platform::dial_command("atdt", "123-4567"));
    EXPECT_EQ(pty.read(12), "atdt123-4567\r");
    line.close();
    EXPECT_FALSE(line.is_open());
    EXPECT_EQ(error_of([&] { line.send("x"); }), platform::modem_errc::line_failed);
}

TEST(ModemTest, APortThatCannotOpenRaises1426) {
    platform_test::TempFolder folder;
    const auto plain = folder.path() / "not-a-line";
    platform_test::write_bytes(plain, "x");
    PortMap missing(4, (folder.path() / "no-such-device").string());
    PortMap file(5, plain.string());
    // Port 4 points to a missing device and port 5 to a plain file; 0 and 9 are outside the port
    // range. All four must raise the same error and leave the line closed.
    for (int port : {4, 5, 0, 9}) {
        platform::SerialLine line(port);
        EXPECT_EQ(error_of([&] { line.open(); }), platform::modem_errc::port_not_opened) << port;
        EXPECT_FALSE(line.is_open());
    }
}

}  // namespace
