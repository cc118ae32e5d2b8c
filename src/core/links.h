#pragma once

// The mail and web links built from stored contact data, checked before they
// are handed to the mail program or the browser: the contacts window and the
// order e-mail composer build theirs here, so that both refuse the same
// addresses. Stored texts are CP949 bytes; links and refusals are UTF-8.

#include <string>
#include <string_view>

namespace core {

// An address checked for handing over: `url` to open, or the refusal to
// show. An empty entry gives neither.
struct Handover {
    std::string url;
    std::string refusal;
};

// Web entries open only over http and https; an address without a scheme
// gets "http://" in front.
Handover web_handover(std::string_view stored);

// "mailto:" and the address percent-encoded; an address holding "?" or "&"
// is refused, since it could add a body or an attachment to the message.
Handover mail_handover(std::string_view stored);

// The same link with a subject and a body, both percent-encoded so that
// neither can add a header or an attachment; every "^" of the body is a line
// break (CR LF) of the message.
Handover mail_handover(std::string_view stored, std::string_view subject, std::string_view body);

}  // namespace core
