#pragma once

// Dialling through the modem: the modem setting of `lconfig` and the
// contacts window's dial with its port search. The serial line itself is
// platform::SerialLine.

#include <functional>
#include <string>
#include <string_view>

namespace shell {

// The area code a modem setting gets when the port search has to create it.
inline constexpr const char* default_modem_area = "02";

// The modem setting "z@다이알모뎀", one record whatever the language, so that
// the port the search finds is the port every later dial and every screen
// reads: port digit in byte 1 of `model`, the modem line's own area code in
// bytes 2 to 20, the dial prefix in `modelid`.
struct ModemSetting {
    int port = 4;
    std::string ddd;             // trimmed CP949
    std::string fdial = "atdt";  // trimmed; "atdt" when blank
    bool found = false;
};
// The record read from the open `lconfig`; nothing is created.
ModemSetting read_modem_setting();

// One step of the port search: the fixed-name record (created with port 0
// and the default area code when missing) gets the next port, 1 after 8,
// which is returned.
int advance_modem_port();

// The pause after a dial string has gone: the given seconds, or less when
// the user presses a key. Tests install their own; an empty one restores
// the real pause. Returns the one installed before.
using LineWait = std::function<void(int seconds)>;
LineWait set_line_wait(LineWait wait);

// Opens `port`, sends the dial line for `number`, pauses, closes the port.
// Raises xbase::Error: 1426 when the port cannot be opened, 1429 when the
// line fails.
void dial_once(int port, std::string_view prefix, std::string_view number, int wait_seconds);

// The contacts window's dial: on a port that cannot be opened it moves the
// stored port on, says "모뎀을 찾습니다. (comN)" and dials again on port N;
// the user can end the search at that message, and it ends by itself after
// one round of the eight ports. Every other failure is swallowed, as the
// window swallows its errors. Returns the port that dialled, 0 when none.
// `port` is updated to the last port tried; `before_message` runs before each
// message (the window that asks makes itself the one the box belongs to).
int dial_with_search(int& port, std::string_view prefix, std::string_view number,
                     const std::function<void()>& before_message = {});

}  // namespace shell
