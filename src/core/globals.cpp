/*
 * Holds the one global state object and puts its start values in place. The constructor of Globals
 * calls reset(), so the object is filled before g() first hands it out, and a later reset()
 * overwrites the same object, leaving references to it valid.
 */
#include "core/globals.h"

#include <cctype>

namespace core {

Globals& g() {
    static Globals globals;
    return globals;
}

std::string cuser_from_identification(std::string_view text) {
    // With "pc#kim-01" the text after the first "#" is "kim-01", and the loop leaves "kim01".
    if (auto hash = text.find('#'); hash != std::string_view::npos) text.remove_prefix(hash + 1);
    std::string name;
    for (char c : text) {
        // Only ASCII letters and digits: the name goes into file names.
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    return name.empty() ? std::string("cuser") : name;
}

void Globals::reset(std::string_view identification) {
    ldata.fill(" ");
    ldata(1) = "talvikcomputer";
    ldata(5) = "19991";
    ldir.fill("");

    // The type is spelled out because older library rules turn a bare literal into the variant's
    // bool.
    tdata.fill(std::string(" "));
    tdata(1) = std::string("talvikcomputer");
    tdata(5) = std::string("19991");
    tdata(6) = 0.0;
    tdata(7) = 0.0;
    tdir.fill("");

    ymd(1) = "    ";
    ymd(2) = "  ";
    ymd(3) = "  ";
    lymd.fill(false);
    tymd.fill(false);
    ymda = std::string(8, ' ');
    ymdb = std::string(8, ' ');

    pdata.fill(false);
    // Columns 11 to 15 are not reached here and keep the logical false of the fill.
    for (std::size_t r = 1; r <= 11; ++r)
        for (std::size_t c = 1; c <= 10; ++c) pdata(r, c) = std::string();

    cuser = cuser_from_identification(identification);
    clanguage = "local";
    lcontinue = true;
    dctcode4 = std::string(7, ' ');
    dctname1 = std::string(20, ' ');

    menua.clear();
    menub = false;
    menuc = 0;
    menud = false;
    menue.clear();

    // The holders do not own their objects: they are only set to null, and nothing is deleted.
    oapp = nullptr;
    llogin = nullptr;
    llist = nullptr;
    lpopup = nullptr;
    ltmw = nullptr;
    lgraph = nullptr;
    lwm = nullptr;
    oprcl = nullptr;
    service = nullptr;
}

}  // namespace core
