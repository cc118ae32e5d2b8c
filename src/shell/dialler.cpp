/*
 * Reads and advances the modem port kept in one lconfig record and dials a number over a serial
 * line. dial_with_search alternates a dial attempt with advance_modem_port, so the stored record
 * and the caller's port move together and a later read_modem_setting sees the last port stored.
 * Both need lconfig open in the shared work areas, and both seek in it. The pause after sending
 * goes through a replaceable LineWait held in one static, or through a local event loop when that
 * is empty.
 */
#include "shell/dialler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "core/utility.h"
#include "platform/dialogs.h"
#include "platform/modem.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace shell {

using xbase::K;

namespace {

constexpr const char* title = "morva95";

// The port digit of a stored model: 1 to 8, else 0.
int port_digit(std::string_view model) {
    if (model.empty() || model[0] < '1' || model[0] > '8') return 0;
    return model[0] - '0';
}

xbase::Table* lconfig_table() { return xbase::WorkAreas::global().find("lconfig"); }

// The first lconfig row of the key, its model and modelid; nothing created.
bool seek_setting(const std::string& key, std::string& model, std::string& modelid) {
    xbase::Table* t = lconfig_table();
    if (!t) return false;
    // The seek goes through the active order, so an order left by other code has to be replaced
    // first.
    if (t->order() != "lc") t->set_order("lc");
    if (!t->seek(key)) return false;
    model = t->str("model");
    modelid = t->str("modelid");
    return true;
}

std::string fixed_modem_key() { return core::lconfig_key("z@", K("다이알모뎀")); }

// Ends a pause when a key is pressed anywhere in the program.
class KeyWatch : public QObject {
public:
    explicit KeyWatch(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) loop_.quit();
        // The base filter returns false, so the key that ends the pause still reaches its widget.
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& loop_;
};

void real_wait(int seconds) {
    // Without an application object there is nothing to hang the filter on, so the pause is
    // skipped, as it is for zero seconds.
    if (seconds <= 0 || !QCoreApplication::instance()) return;
    QEventLoop loop;
    KeyWatch watch(loop);
    QCoreApplication::instance()->installEventFilter(&watch);
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&watch);
}

LineWait& installed_wait() {
    static LineWait wait;
    return wait;
}

void wait_on_line(int seconds) {
    if (installed_wait())
        installed_wait()(seconds);
    else
        real_wait(seconds);
}

}  // namespace

ModemSetting read_modem_setting() {
    ModemSetting s;
    std::string model, modelid;
    if (!seek_setting(fixed_modem_key(), model, modelid)) return s;
    s.found = true;
    // A blank or foreign port byte leaves the port the window starts with.
    if (const int p = port_digit(model)) s.port = p;
    // A model of "302" gives port 3 and the area code "02".
    if (model.size() > 1) s.ddd = std::string(xbase::trim(std::string_view(model).substr(1, 19)));
    const std::string prefix(xbase::trim(modelid));
    if (!prefix.empty()) s.fdial = prefix;
    return s;
}

int advance_modem_port() {
    xbase::Table* t = lconfig_table();
    if (!t) throw xbase::Error(xbase::errc::alias_not_found, "lconfig is not open");
    if (t->order() != "lc") t->set_order("lc");
    if (!t->seek(fixed_modem_key())) {
        t->append_blank();
        t->replace("id1", "z@");
        t->replace("device", K("다이알모뎀"));
        t->replace("model", std::string("0") + default_modem_area);
    }
    std::string model = t->str("model");
    // A new record holds "002": digit 0, next port 1, stored as "102" with the area code
    // untouched. An 8 wraps to 1, and a byte that is no digit counts as 0.
    const int digit = !model.empty() && model[0] >= '0' && model[0] <= '9' ? model[0] - '0' : 0;
    const int next = digit < 8 ? digit + 1 : 1;
    // Gives an empty model a first byte to overwrite below.
    if (model.empty()) model = " ";
    model[0] = static_cast<char>('0' + next);
    t->replace("model", model);
    t->flush();
    return next;
}

LineWait set_line_wait(LineWait wait) {
    LineWait before = std::move(installed_wait());
    installed_wait() = std::move(wait);
    return before;
}

void dial_once(int port, std::string_view prefix, std::string_view number, int wait_seconds) {
    platform::SerialLine line(port);
    line.open();
    line.send(platform::dial_command(prefix, number));
    wait_on_line(wait_seconds);
    line.close();
}

int dial_with_search(int& port, std::string_view prefix, std::string_view number,
                     const std::function<void()>& before_message) {
    for (int tried = 1;; ++tried) {
        try {
            dial_once(port, prefix, number, 5);
            return port;
        } catch (const xbase::Error& e) {
            // Only a port that would not open moves the search on. The eighth such failure ends
            // it, so there are at most seven advances and seven messages.
            if (e.code() != platform::modem_errc::port_not_opened || tried >= 8) return 0;
        } catch (const std::exception&) {
            return 0;
        }
        try {
            port = advance_modem_port();
        } catch (const std::exception&) {
            return 0;
        }
        const std::string text = K("모뎀을 찾습니다. (com") + std::to_string(port) + ")";
        if (before_message) before_message();
        // The new port is already stored when the question appears; cancelling ends the search but
        // does not put the old port back.
        if (platform::message_box(xbase::from_cp949(text), title, platform::Buttons::ok_cancel) !=
            platform::Answer::ok) {
            return 0;
        }
    }
}

}  // namespace shell
