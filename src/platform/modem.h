#pragma once

// The modem's serial line: a telephone number is dialled by sending an AT
// dial string to the modem on one of the serial ports 1 to 8 that the
// configuration names by a digit.
//
// Port n is the serial device that MORVA_COM<n> names (a host path such as
// /dev/ttyUSB0 or /dev/ttyACM0); without it port n is /dev/ttyS<n-1>, the
// way COM1 is /dev/ttyS0 on most systems.

#include <memory>
#include <string>
#include <string_view>

class QSerialPort;

namespace platform {

// Error numbers of the serial line, as the dialler's handlers expect them.
namespace modem_errc {
constexpr int port_not_opened = 1426;  // no such device, in use, or not a serial line
constexpr int line_failed = 1429;      // the open line did not take the bytes
}  // namespace modem_errc

// The host device of port `port` (1 to 8; any other number has none and
// gives an empty text).
std::string serial_device(int port);

// Only what a telephone number may put into a dial string: digits, blank,
// "*", "#", ",", "+", "-" and the dial modifiers W, P and T (either case).
// A ";" or a control character (a line end) ends the number there, since
// what follows it would reach the modem as commands of its own; any other
// character is dropped.
std::string dial_characters(std::string_view number);

// The one line that dials `number`: the dial prefix (blank: "atdt"; only its
// printable characters, so it cannot end the line early), the number's dial
// characters, and one carriage return.
std::string dial_command(std::string_view prefix, std::string_view number);

// One serial port, opened on demand and closed at the latest when the object
// goes. Raises xbase::Error with the numbers above.
class SerialLine {
public:
    explicit SerialLine(int port);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    int port() const { return port_; }
    // Opens the port for reading and writing; port_not_opened when the port
    // has no device, the device is missing or busy, or it is no serial line.
    void open();
    bool is_open() const;
    // Writes the bytes and waits until they have left; line_failed when the
    // line is closed or the write does not complete.
    void send(std::string_view bytes);
    void close();

private:
    int port_;
    std::unique_ptr<QSerialPort> line_;
};

}  // namespace platform
