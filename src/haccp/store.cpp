/*
 * Opens the tables behind the HACCP lists, making missing files from the datastore's layouts, and
 * adds or changes their rows. The dish and foodstuff tables have one file per recipe name, the
 * hygiene table one per base folder, and the list and log tables are scratch. The ensure functions
 * seek an item's row and add it with its print flags on when missing; either way the table stands
 * on that row afterwards. write_field relies on such a position, as it writes to the current row.
 */
#include "haccp/store.h"

#include <algorithm>
#include <system_error>

#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace fs = std::filesystem;

namespace haccp {
namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Opens folder/file under alias, shared and ordered by the alias's own tag;
// a missing file is made first with the layout of catalogue entry `entry`.
void open_made(const fs::path& folder, const std::string& file, datastore::Folder kind,
               std::string_view entry, const char* alias, xbase::OpenMode mode, bool ordered) {
    std::error_code ec;
    const fs::path path = platform::join_checked(folder, file + ".dbf");
    if (!fs::exists(path, ec)) {
        const datastore::TableDef& def = datastore::table_def(kind, entry);
        datastore::make_template(folder, file, def.fields, def.tags);
    }
    // The alias doubles as the tag name; without an order the table keeps its record order.
    areas().use(folder, file, alias, mode, ordered ? alias : "");
}

// Writes the row the table stands on, and the header with it, at once.
void write_now(xbase::Table& t) {
    t.commit();
    t.flush();
}

}  // namespace

std::string dish_file(std::string_view recipe) { return "hc" + std::string(recipe) + "9"; }
std::string foodstuff_file(std::string_view recipe) { return "hc" + std::string(recipe) + "5"; }

// The name is checked before it becomes part of two file names, so a refused one opens and makes
// nothing.
void open_attribute_tables(const fs::path& base, std::string_view recipe) {
    if (!platform::is_safe_name(recipe))
        throw xbase::Error(xbase::errc::invalid_argument,
                           "recipe table name " + std::string(recipe));
    open_made(base, dish_file(recipe), datastore::Folder::base, datastore::hc_dish_table,
              dish_alias, xbase::OpenMode::shared, true);
    open_made(base, foodstuff_file(recipe), datastore::Folder::base, datastore::hc_foodstuff_table,
              foodstuff_alias, xbase::OpenMode::shared, true);
}

void open_store(const fs::path& base, std::string_view recipe) {
    open_attribute_tables(base, recipe);
    open_made(base, hygiene_alias, datastore::Folder::base, hygiene_alias, hygiene_alias,
              xbase::OpenMode::shared, true);
}

void open_scratch(const fs::path& tempx) {
    std::error_code ec;
    fs::create_directories(tempx, ec);
    open_made(tempx, list_alias, datastore::Folder::tempx, list_alias, list_alias,
              xbase::OpenMode::exclusive, true);
    open_made(tempx, log_alias, datastore::Folder::tempx, log_alias, log_alias,
              xbase::OpenMode::exclusive, false);
    // Both are emptied and built again from the day's tables at every use.
    for (const char* alias : {list_alias, log_alias}) areas().get(alias).set_scratch();
}

void close_store() {
    for (const char* alias : {dish_alias, foodstuff_alias, hygiene_alias, list_alias, log_alias})
        areas().close(alias);
}

// Neither box gives 0 and both give the sum of the two codes, so that sum must stay different from
// either code alone.
int wash_code(bool washed, bool disinfected) {
    return (washed ? code::wash_only : 0) + (disinfected ? code::disinfect_only : 0);
}

const char* print_field(Kind kind) {
    switch (kind) {
        case Kind::fridge:
            return "print3";
        case Kind::worker:
            return "print10";
        case Kind::tableware:
            return "print11";
        case Kind::facility:
            return "print12";
    }
    return "print3";
}

// Pork with std1 500g and no std2 shows as Pork(500g). The cut to 20 bytes comes last, so an
// 18-byte name with kg makes 22 bytes and loses its last two; shown names can therefore coincide,
// while rows are sought by foodstuff_key.
std::string display_name(std::string_view name, std::string_view std1, std::string_view std2) {
    const std::string n(xbase::trim(name)), a(xbase::trim(std1)), b(xbase::trim(std2));
    std::string shown = n;
    if (!a.empty() && !b.empty())
        shown += "(" + a + "," + b + ")";
    else if (!a.empty())
        shown += "(" + a + ")";
    else if (!b.empty())
        shown += "(" + b + ")";
    return xbase::cut_bytes(shown, 20);
}

// The widths 20, 10 and 10 are also the offsets at which ensure_foodstuff_row takes a 40-byte key
// apart, so both must change together.
std::string foodstuff_key(std::string_view name, std::string_view std1, std::string_view std2) {
    return xbase::pad_bytes(name, 20) + xbase::pad_bytes(std1, 10) + xbase::pad_bytes(std2, 10);
}

bool ensure_dish_row(std::string_view menu) {
    xbase::Table& t = areas().get(dish_alias);
    if (t.order() != dish_alias) t.set_order(dish_alias);
    if (t.seek(xbase::pad_bytes(menu, 20))) return false;
    t.append_blank();
    t.replace("menu", menu);
    // A new dish starts switched on for these six pages; foodstuffs get flags 2, 4 and 5, and a
    // hygiene row one of 3, 10, 11 and 12.
    for (const char* flag : {"print1", "print6", "print7", "print8", "print9", "print13"})
        t.replace(flag, 1.0);
    write_now(t);
    return true;
}

bool ensure_foodstuff_row(std::string_view name, std::string_view std1, std::string_view std2) {
    xbase::Table& t = areas().get(foodstuff_alias);
    if (t.order() != foodstuff_alias) t.set_order(foodstuff_alias);
    if (t.seek(foodstuff_key(name, std1, std2))) return false;
    t.append_blank();
    t.replace("fss", display_name(name, std1, std2));
    t.replace("foodstuffs", name);
    t.replace("std1", std1);
    t.replace("std2", std2);
    for (const char* flag : {"print2", "print4", "print5"}) t.replace(flag, 1.0);
    write_now(t);
    return true;
}

bool ensure_foodstuff_row(std::string_view item_key) {
    // Bytes after the 40th are dropped and a short key is filled with blanks, so the three pieces
    // lie within the text.
    const std::string k =
        xbase::pad_bytes(item_key.substr(0, std::min<std::size_t>(item_key.size(), 40)), 40);
    return ensure_foodstuff_row(std::string_view(k).substr(0, 20),
                                std::string_view(k).substr(20, 10),
                                std::string_view(k).substr(30, 10));
}

// Appends without looking for the same name, so duplicates are kept as separate rows; one print
// flag, that of the kind, is written.
void append_hygiene_row(Kind kind, bool printed, std::string_view name) {
    xbase::Table& t = areas().get(hygiene_alias);
    t.append_blank();
    t.replace("id", std::string(1, static_cast<char>(kind)));
    t.replace("name", name);
    t.replace(print_field(kind), printed ? 1.0 : 0.0);
    write_now(t);
}

void write_field(std::string_view alias, std::string_view field, double value) {
    xbase::Table& t = areas().get(alias);
    t.replace(field, value);
    write_now(t);
}

void write_field(std::string_view alias, std::string_view field, std::string_view text) {
    xbase::Table& t = areas().get(alias);
    t.replace(field, text);
    write_now(t);
}

}  // namespace haccp
