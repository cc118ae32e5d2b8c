#pragma once

// The update notice: every new login form asks the update list whether an
// upgrade came out since the last one the user saw, and offers it. The
// state that decides what an answer does is the comment of the login
// form's Timer1 (see loginpicture::timer_comment): "Upseq" when a number is
// stored, "처음접속" (CP949) at first contact, anything else ignores answers.
//
// Settings (environment of the run):
//   MORVA_UPDATE_LIST   the update list's address without query; when unset,
//                       https://<MORVA_WEB_HOST>/information/appuplist.aspx;
//                       no request at all when neither is set.
//   MORVA_PLAIN_TRANSFERS=1  plain http and plain FTP accepted (tests on
//                       loopback); otherwise https and FTP over TLS only.
// The upgrade page is the same address with "?para1=4": never an address
// taken from an answer.

#include <QObject>
#include <functional>
#include <string>
#include <string_view>

namespace platform {
class NetJob;
}

namespace shell {

inline constexpr const char* update_state_offer = "Upseq";
// "처음접속" in CP949.
std::string update_state_first_contact();

std::string update_list_address();
bool plain_transfers_allowed();
// The upgrade page, empty when no update list is configured.
std::string upgrade_page_address();

// What the form's Init asks: the state to set and the number to send.
struct UpdateRequest {
    std::string state;
    long number = 0;
};
// From [Information] Update of morva.ini: a non-empty value gives "Upseq"
// and its leading digits as the number (0 when it has none); a missing or
// empty one gives first contact and 0.
UpdateRequest update_request();
// address + "?para1=4&para2=" + number.
std::string update_query(const std::string& address, long number);

// An update number the program accepts from the network: 1 to 9 ASCII digits.
bool is_update_number(std::string_view text);

// The fields of the first 256 bytes of an answer. `complete` when fields 2
// and 3 are both ended by ";".
struct UpdateAnswer {
    bool complete = false;
    bool offer = false;  // the answer begins with "Upseq"
    std::string number;  // field 2
    std::string text;    // field 3 (CP949 bytes)
};
UpdateAnswer parse_update_answer(std::string_view answer);

enum class UpdateOutcome { ignored, stored, declined, accepted };
// The answer judged by `state`: first contact stores a valid number quietly;
// "Upseq" with an offer asks, and OK stores the number, opens the upgrade
// page and ends the run without the safety copies. Anything incomplete, a
// number that is not 1 to 9 digits, or any other state: nothing at all.
UpdateOutcome handle_update_answer(std::string_view state, std::string_view answer);

// Sends the request without waiting. When the answer arrives (on the event
// loop), it is judged by the state `state_now` gives then. The job is a
// child of `owner` and dies with it; nullptr when no update list is set.
platform::NetJob* send_update_request(QObject* owner, long number,
                                      std::function<std::string()> state_now);

}  // namespace shell
