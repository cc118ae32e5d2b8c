/*
 * Asks the web host for an update and acts on the reply. The number kept in morva.ini fixes the
 * starting state and goes into the query; a NetJob fetches the answer, which is cut at its
 * semicolons and judged by the state at that moment. A first contact only stores the number
 * received, while a later offer asks the user and, on OK, stores it, opens the upgrade page and
 * ends the event loop. An empty list address means no request is made.
 */
#include "shell/update_notice.h"

#include <cstdlib>

#include "core/globals.h"
#include "datastore/morva_ini.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/net.h"
#include "platform/programs.h"
#include "shell/begin_menu.h"
#include "shell/morva95.h"
#include "shell/service.h"
#include "xbase/codepage.h"

namespace shell {

namespace {

// An unset variable and one set to nothing both come back empty, so callers test only for empty.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Only this many bytes of an answer are read.
constexpr std::size_t answer_bytes = 256;

}  // namespace

std::string update_state_first_contact() { return xbase::K("처음접속"); }

// The environment's address is taken whole and wins over the configured host. It must have no
// query part, since "?para1=4" is appended as it stands.
std::string update_list_address() {
    std::string address = env("MORVA_UPDATE_LIST");
    if (!address.empty()) return address;
    const std::string host = maker_web_host();
    return host.empty() ? std::string() : "https://" + host + "/information/appuplist.aspx";
}

bool plain_transfers_allowed() { return env("MORVA_PLAIN_TRANSFERS") == "1"; }

std::string upgrade_page_address() {
    const std::string address = update_list_address();
    return address.empty() ? std::string() : address + "?para1=4";
}

// Any stored text, even one without digits, leaves the first-contact state: "12ab" gives 12, "ab"
// gives 0.
UpdateRequest update_request() {
    // A read into a buffer of 10 bytes: at most 9 characters.
    const std::string stored =
        platform::GetPrivStr("Information", "Update", "", 10, datastore::morva_ini_path());
    UpdateRequest r;
    if (stored.empty()) {
        r.state = update_state_first_contact();
        return r;
    }
    r.state = update_state_offer;
    // Read as a number: its leading digits, 0 when there are none.
    std::size_t i = 0;
    while (i < stored.size() && stored[i] == ' ') ++i;
    // Nine digits at most reach this sum, so it stays within 999999999 and fits a 32-bit long.
    for (; i < stored.size() && stored[i] >= '0' && stored[i] <= '9'; ++i)
        r.number = r.number * 10 + (stored[i] - '0');
    return r;
}

std::string update_query(const std::string& address, long number) {
    return address + "?para1=4&para2=" + std::to_string(number);
}

// The limit of 9 matches the 10-byte read in update_request, so an accepted number is read back
// uncut.
bool is_update_number(std::string_view text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "x;15;abc;" gives number "15" and text "abc". Without the third semicolon, also when the cut
// drops it, complete stays false and both stay empty, though offer may be set.
UpdateAnswer parse_update_answer(std::string_view answer) {
    answer = answer.substr(0, answer_bytes);
    UpdateAnswer a;
    a.offer = answer.starts_with(update_state_offer);
    // A CP949 trail byte is never below 0x41, so a semicolon found here is never half of a Korean
    // character.
    const std::size_t first = answer.find(';');
    if (first == std::string_view::npos) return a;
    const std::size_t second = answer.find(';', first + 1);
    if (second == std::string_view::npos) return a;
    const std::size_t third = answer.find(';', second + 1);
    if (third == std::string_view::npos) return a;
    a.number = std::string(answer.substr(first + 1, second - first - 1));
    a.text = std::string(answer.substr(second + 1, third - second - 1));
    a.complete = true;
    return a;
}

UpdateOutcome handle_update_answer(std::string_view state, std::string_view answer) {
    const UpdateAnswer a = parse_update_answer(answer);
    // What comes from the network reaches morva.ini only as a plain number.
    if (!a.complete || !is_update_number(a.number)) return UpdateOutcome::ignored;
    // First contact needs no offer mark and shows nothing.
    if (state == update_state_first_contact()) {
        datastore::morva_ini_set("Information", "Update", a.number);
        return UpdateOutcome::stored;
    }
    if (state != update_state_offer || !a.offer) return UpdateOutcome::ignored;
    const std::string text =
        "[업그레이드 정보가 있습니다.]\n" + xbase::from_cp949(a.text) + "\n<<업그레이드 할까요?>>";
    const auto answer_given =
        platform::message_box(text, brand_name(), platform::Buttons::ok_cancel,
                              platform::Icon::information, platform::Answer::ok);
    // Declining leaves the old number in morva.ini, so the next request sends it again.
    if (answer_given != platform::Answer::ok) return UpdateOutcome::declined;
    datastore::morva_ini_set("Information", "Update", a.number);
    platform::open_url(upgrade_page_address());
    // The run ends without the safety copies: the upgrade replaces the program.
    core::g().lcontinue = false;
    end_event_loop();
    restore_system_menu();
    return UpdateOutcome::accepted;
}

// Returns null when there is no address. The lambdas own copies of what they use, as they can run
// after this call has returned; state_now is asked only once the answer is in, so a state changed
// meanwhile counts.
platform::NetJob* send_update_request(QObject* owner, long number,
                                      std::function<std::string()> state_now) {
    const std::string address = update_list_address();
    if (address.empty()) return nullptr;
    const std::string url = update_query(address, number);
    const bool plain = plain_transfers_allowed();
    auto work = [url, plain](const std::atomic<bool>& cancel) {
        platform::HttpOptions o;
        o.max_bytes = answer_bytes;
        o.allow_plain = plain;
        o.cancel = &cancel;
        return platform::http_get(url, o);
    };
    // No connection, a failure or an error page: nothing is shown.
    auto done = [state_now = std::move(state_now)](const platform::NetResult& r) {
        if (r.ok()) handle_update_answer(state_now(), r.body);
    };
    return new platform::NetJob(work, done, owner);
}

}  // namespace shell
