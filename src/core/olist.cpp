/*
 * Keeps track of open screens in two places: rows of the `olist` table, and an in-memory map from
 * screen code to the function that closes it. Marking and slot handling work on the table, always
 * through olist_table(), which opens and selects it first. openclose() joins the two: the table
 * says which codes are marked open, the map says how to close them. Slots are freed by logical
 * delete, so their rows and numbers can be taken again, and a slot's number names its scratch
 * file.
 */
#include "core/olist.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace core {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 23> screen_codes = {
    "lb11", "lb21", "lb51", "lbro", "me11", "me12", "me21", "m211", "m213", "me31", "me32", "mprt",
    "psdd", "rep1", "rep2", "re23", "rep3", "re33", "sfd3", "sf31", "sf32", "sf33", "sf34"};

std::map<std::string, std::function<void()>>& open_screens() {
    static std::map<std::string, std::function<void()>> screens;
    return screens;
}

void check_kind(std::string_view kind) {
    if (kind != "menu" && kind != "mmen")
        throw xbase::Error(xbase::errc::invalid_argument,
                           "slot kind must be menu or mmen: " + std::string(kind));
}

std::string fname_of(const xbase::Table& t) { return std::string(xbase::rtrim(t.str("fname"))); }

}  // namespace

xbase::Table& olist_table() {
    auto& areas = xbase::WorkAreas::global();
    if (!areas.used("olist")) areas.use(platform::program_folder(), "olist");
    // Selected even when it was already open, because another work area may have become the
    // current one since.
    areas.select("olist");
    return areas.get("olist");
}

void olist_mark(std::string_view code, int ono) {
    xbase::Table& t = olist_table();
    const std::string want(xbase::rtrim(code));
    // 0 means no row found, as record numbers start at 1. Returning false ends the scan, so the
    // first matching row wins.
    std::uint32_t found = 0;
    t.scan([&](xbase::Table& row) {
        if (fname_of(row) == want) {
            found = row.recno();
            return false;
        }
        return true;
    });
    if (found) {
        t.go(found);
    } else {
        t.append_blank();
        t.replace("fname", code);
    }
    t.replace("ono", static_cast<double>(ono));
}

int olist_state(std::string_view code) {
    xbase::Table& t = olist_table();
    const std::string want(xbase::rtrim(code));
    int state = -1;
    t.scan([&](xbase::Table& row) {
        if (fname_of(row) == want) {
            state = static_cast<int>(row.num("ono"));
            return false;
        }
        return true;
    });
    return state;
}

int olist_take_slot(std::string_view kind) {
    check_kind(kind);
    xbase::Table& t = olist_table();
    std::uint32_t free_row = 0;
    int highest = 0;
    t.scan(
        [&](xbase::Table& row) {
            // Deleted rows are scanned too: they supply the free slots and count towards the
            // highest number. With menu rows 1, 2 (deleted) and 3 the result is 2; with none
            // deleted it is 4.
            if (fname_of(row) == kind) {
                highest = std::max(highest, static_cast<int>(row.num("ono")));
                if (!free_row && row.deleted()) free_row = row.recno();
            }
            return true;
        },
        /*include_deleted=*/true);
    if (free_row) {
        t.go(free_row);
        t.recall();
        return static_cast<int>(t.num("ono"));
    }
    t.append_blank();
    t.replace("fname", kind);
    t.replace("ono", static_cast<double>(highest + 1));
    return highest + 1;
}

void olist_free_slot(std::string_view kind, int number) {
    check_kind(kind);
    xbase::Table& t = olist_table();
    std::uint32_t taken = 0;
    t.scan(
        [&](xbase::Table& row) {
            // The scan passes over deleted rows as well, so they are excluded here; a slot that is
            // already free is left alone.
            if (!row.deleted() && fname_of(row) == kind &&
                static_cast<int>(row.num("ono")) == number) {
                taken = row.recno();
                return false;
            }
            return true;
        },
        true);
    if (taken) {
        t.go(taken);
        t.remove();
    }
}

std::string slot_name(std::string_view kind, int number) {
    check_kind(kind);
    return std::string(kind) + std::to_string(number);
}

fs::path slot_table(std::string_view kind, int number) {
    const fs::path tempx = platform::join_checked(platform::program_folder(), "tempx");
    const std::string name = slot_name(kind, number);
    const fs::path target = xbase::find_nocase(tempx, name + ".dbf");
    // An existing scratch table is used as it stands, with whatever rows it holds. Only a missing
    // one is copied, so slot 3 of kind "menu" gets menu3.dbf from menu0000.dbf.
    if (!fs::exists(target)) {
        const std::string templ = std::string(kind) + "0000";
        const fs::path source = xbase::find_nocase(tempx, templ + ".dbf");
        if (!fs::exists(source))
            throw xbase::Error(xbase::errc::file_missing,
                               "template missing: tempx\\" + templ + ".dbf");
        fs::copy_file(source, target);
        const fs::path memo = xbase::find_nocase(tempx, templ + ".fpt");
        // The memo file goes along under the same base name, since a table with memo fields needs
        // its .fpt beside it.
        if (fs::exists(memo)) fs::copy_file(memo, tempx / (name + ".fpt"));
    }
    return target;
}

bool is_screen_code(std::string_view code) {
    return std::find(screen_codes.begin(), screen_codes.end(), xbase::rtrim(code)) !=
           screen_codes.end();
}

void register_open_screen(std::string_view code, std::function<void()> close) {
    open_screens()[std::string(xbase::rtrim(code))] = std::move(close);
}

void forget_open_screen(std::string_view code) {
    open_screens().erase(std::string(xbase::rtrim(code)));
}

bool is_screen_open(std::string_view code) {
    return open_screens().count(std::string(xbase::rtrim(code))) != 0;
}

void openclose() {
    xbase::Table& t = olist_table();
    // Codes are gathered first and closed after the scan, because a closing function may itself
    // use `olist` and move its cursor.
    std::vector<std::string> to_close;
    t.scan([&](xbase::Table& row) {
        const std::string code = fname_of(row);
        if (row.num("ono") != 0 && is_screen_code(code)) to_close.push_back(code);
        return true;
    });
    for (const auto& code : to_close) {
        // Looked up anew for each code: an earlier close may have removed this entry too.
        auto it = open_screens().find(code);
        if (it == open_screens().end()) continue;
        auto close = it->second;  // the screen may forget itself while closing
        close();
    }
    // The closing functions may have left another work area selected.
    xbase::WorkAreas::global().select("olist");
}

void close_open_screen(std::string_view code) {
    auto it = open_screens().find(std::string(xbase::rtrim(code)));
    if (it == open_screens().end()) return;
    auto close = it->second;  // the screen may forget itself while closing
    close();
}

}  // namespace core
