/*
 * Builds modem dial commands and sends bytes over a serial port. The free functions turn a port
 * number into a device path, and a stored prefix and number into one command line ending in CR.
 * SerialLine holds the Qt port: open() must succeed before send(), and failures in either are
 * thrown as xbase::Error, with separate codes for opening and for sending.
 */
#include "platform/modem.h"

#include <QSerialPort>
#include <cstdlib>

#include "xbase/error.h"

namespace platform {

// Ports 1 to 8 are accepted and others give an empty path. A non-empty environment variable such
// as MORVA_COM3 overrides the default, which counts from zero: port 3 is /dev/ttyS2.
std::string serial_device(int port) {
    if (port < 1 || port > 8) return {};
    const std::string name = "MORVA_COM" + std::to_string(port);
    if (const char* mapped = std::getenv(name.c_str()); mapped && *mapped) return mapped;
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::string dial_characters(std::string_view number) {
    std::string out;
    for (const char c : number) {
        // A semicolon or control character ends the number, while other unlisted characters are
        // just dropped: "(02) 12;9" gives "02 12". The cast keeps bytes above 0x7f from comparing
        // as negative and ending the number early.
        if (c == ';' || (static_cast<unsigned char>(c) < ' ') || c == 0x7f) break;
        const bool digit = c >= '0' && c <= '9';
        const bool sign = c == ' ' || c == '*' || c == '#' || c == ',' || c == '+' || c == '-';
        const bool modifier = c == 'W' || c == 'P' || c == 'T' || c == 'w' || c == 'p' || c == 't';
        if (digit || sign || modifier) out += c;
    }
    return out;
}

std::string dial_command(std::string_view prefix, std::string_view number) {
    std::string head;
    for (const char c : prefix) {
        // Blanks inside the prefix go too: "AT DT " becomes "ATDT".
        if (c > ' ' && c < 0x7f) head += c;
    }
    if (head.empty()) head = "atdt";
    // Blanks at the ends of a stored number are padding, not pauses.
    std::string digits = dial_characters(number);
    // Trimmed after filtering, since a dropped character can expose a blank: "( 12" becomes " 12"
    // and then "12".
    const auto first = digits.find_first_not_of(' ');
    const auto last = digits.find_last_not_of(' ');
    digits = first == std::string::npos ? std::string() : digits.substr(first, last - first + 1);
    return head + digits + '\r';
}

SerialLine::SerialLine(int port) : port_(port) {}

SerialLine::~SerialLine() { close(); }

void SerialLine::open() {
    if (is_open()) return;
    const std::string device = serial_device(port_);
    if (device.empty()) {
        throw xbase::Error(modem_errc::port_not_opened,
                           "serial port " + std::to_string(port_) + " does not exist");
    }
    // Held locally until it is open and configured, so a throw leaves line_ as it was and frees
    // the new port.
    auto line = std::make_unique<QSerialPort>(QString::fromStdString(device));
    if (!line->open(QIODevice::ReadWrite)) {
        throw xbase::Error(modem_errc::port_not_opened,
                           "cannot open serial port " + std::to_string(port_) + " (" + device +
                               "): " + line->errorString().toStdString());
    }
    // What a modem expects when nothing else is known.
    line->setBaudRate(QSerialPort::Baud9600);
    line->setDataBits(QSerialPort::Data8);
    line->setParity(QSerialPort::NoParity);
    line->setStopBits(QSerialPort::OneStop);
    line->setFlowControl(QSerialPort::NoFlowControl);
    line_ = std::move(line);
}

bool SerialLine::is_open() const { return line_ && line_->isOpen(); }

void SerialLine::send(std::string_view bytes) {
    if (!is_open()) {
        throw xbase::Error(modem_errc::line_failed,
                           "serial port " + std::to_string(port_) + " is not open");
    }
    const auto size = static_cast<qint64>(bytes.size());
    qint64 written = line_->write(bytes.data(), size);
    // write() may only queue the bytes, so this blocks until the queue is empty. The 3000 ms limit
    // applies to each wait, not to the whole send.
    while (written >= 0 && line_->bytesToWrite() > 0) {
        if (!line_->waitForBytesWritten(3000)) {
            written = -1;
            break;
        }
    }
    // Catches a refused write, a short one and a wait that failed, marked by -1 above. The port
    // stays open after the throw.
    if (written != size) {
        throw xbase::Error(modem_errc::line_failed, "serial port " + std::to_string(port_) + ": " +
                                                        line_->errorString().toStdString());
    }
}

// May be called repeatedly or on a line that was never opened. Afterwards open() starts with a new
// port object.
void SerialLine::close() {
    if (line_) {
        if (line_->isOpen()) line_->close();
        line_.reset();
    }
}

}  // namespace platform
