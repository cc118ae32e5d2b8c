#pragma once

// The global state of the run: the working context, the folders, the values
// an opener hands to the screen it opens, and the object holders. One object,
// reached through g(); reset() gives back the start values.

#include <string>
#include <string_view>
#include <variant>

#include "core/array1.h"

namespace launcher {
class menulist;
}
namespace ordering {
class pricelist;
}
namespace orderdocs {
class webmail;
}
// The application's own objects: held here by pointer only, so that the
// floor of the house needs none of the shell's headers.
namespace shell {
class morva95;
class loginpicture;
class tmw;
class graph;
class service;
}  // namespace shell

namespace core {

class lpopup;

// A global element that may hold the logical false (not yet set), a number
// or a text, as the elements without a fixed type do.
using Value = std::variant<bool, double, std::string>;

inline bool is_text(const Value& v) { return std::holds_alternative<std::string>(v); }
inline bool is_false(const Value& v) {
    return std::holds_alternative<bool>(v) && !std::get<bool>(v);
}
// The text an element holds; empty for a number or a logical value.
inline std::string text_of(const Value& v) { return is_text(v) ? std::get<std::string>(v) : ""; }

struct Globals {
    // Working context: 1 institution, 2 dining hall, 3 serving line,
    // 4 meal time, 5 term label, 6 login-complete marker, 7 work-path code.
    Array1<std::string, 7> ldata;
    // 1 base folder, 2 work folder, 3 recipe table name, 4 scratch or common
    // folder, 5 nutrition standard code. Stored path form (backslashes).
    Array1<std::string, 5> ldir;
    Array1<Value, 7> tdata;
    Array1<std::string, 5> tdir;
    Array1<std::string, 3> ymd;
    Array1<Value, 8> lymd;
    Array1<Value, 8> tymd;
    std::string ymda;
    std::string ymdb;
    Matrix1<Value, 11, 15> pdata;

    std::string cuser;
    std::string clanguage;
    bool lcontinue = true;
    std::string dctcode4;
    std::string dctname1;

    std::string menua;
    Value menub;
    double menuc = 0;
    Value menud;
    std::string menue;

    // Object holders: not owned here; null until the object exists.
    shell::morva95* oapp = nullptr;
    shell::loginpicture* llogin = nullptr;
    launcher::menulist* llist = nullptr;
    core::lpopup* lpopup = nullptr;
    shell::tmw* ltmw = nullptr;
    shell::graph* lgraph = nullptr;
    orderdocs::webmail* lwm = nullptr;
    ordering::pricelist* oprcl = nullptr;
    shell::service* service = nullptr;

    Globals() { reset(); }
    // Start values; cuser is formed from the network identification text.
    void reset(std::string_view identification = {});
};

Globals& g();

// The workstation name from the identification text "machine#user": the part
// after the first "#" (all of it without one), trimmed, letters and digits
// only; "cuser" when nothing is left.
std::string cuser_from_identification(std::string_view identification);

}  // namespace core
