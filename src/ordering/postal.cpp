/*
 * Finds a postal address by stepping down a tree of regions, districts and localities or by
 * searching a flat list, then writes its codes and text into the row where another table stood at
 * opening. A choice at one level rebuilds the levels below it, down to take_locality, which sets
 * the codes. Last choices are kept in `lconfig`, which must be open before open_picker runs.
 * Record pointers are shared state, so a table is positioned again before it is read.
 */
#include "ordering/postal.h"

#include <algorithm>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/utility.h"
#include "datastore/config_rules.h"
#include "ordering/directory.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace ordering::postal {

namespace {

using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
Table& t(std::string_view alias) { return areas().get(alias); }

// The memory records: id1 "p ", the number in id2 (or the code in modelid).
struct Memory {
    const char* device;
    const char* id2;
    const char* modelid;
};
// The id2 defaults have the widths cut out of the ids: two bytes for region and district, three
// for locality. Their leading blanks count, since ids are compared byte by byte.
constexpr Memory kRegion{"우편번호1", " 1", ""};
constexpr Memory kDistrict{"우편번호2", " 1", ""};
constexpr Memory kLocality{"우편번호3", "  1", ""};
constexpr Memory kCode{"우편번호4", "", "100-001"};

// lconfig on the memory record, appended with its defaults when missing.
Table& memory(const Memory& m) {
    // The returned table stands on the record, so remember can replace a field without another
    // seek.
    Table& config = t("lconfig");
    core::use_order(config, "lc");
    if (!config.seek(core::lconfig_key("p ", K(m.device)))) {
        config.append_blank();
        config.replace("id1", "p ");
        config.replace("device", K(m.device));
        config.replace("id2", m.id2);
        config.replace("modelid", m.modelid);
        config.commit();
    }
    return config;
}

// Brought to an exact width because the result is joined to an id prefix and matched byte by byte.
std::string remembered(const Memory& m, std::size_t bytes) {
    return xbase::pad_bytes(memory(m).str("id2").substr(0, bytes), bytes);
}

void remember(const Memory& m, std::string_view field, std::string_view value) {
    Table& config = memory(m);
    config.replace(field, value);
    config.commit();
}

// The scratch list emptied and filled with the tree rows whose id begins
// with the prefix (on tag pds they follow each other).
void fill_list(const char* list, std::string_view prefix) {
    Table& scratch = t(list);
    scratch.zap();
    Table& tree_rows = t(tree);
    core::use_order(tree_rows, "pds");
    // The seek lands on the first row of the branch and the loop stops at the first row outside
    // it. A prefix without rows leaves the list empty.
    if (tree_rows.seek(prefix)) {
        for (; !tree_rows.eof() && tree_rows.str("id").starts_with(prefix); tree_rows.skip(1)) {
            scratch.append_blank();
            for (const char* f : {"adress", "posnum", "ddd", "id"})
                scratch.replace(f, tree_rows.str(f));
        }
    }
    scratch.flush();
}

// The id of the first list entry (in name order) whose id begins with the
// remembered prefix, else of the list's first entry; empty for an empty list.
std::string pick(const char* list, std::string_view remembered_id) {
    // The fallback serves a change of branch: when the new branch lacks the remembered number, its
    // first name is chosen instead of nothing.
    Table& scratch = t(list);
    std::string first;
    for (scratch.go_top(); !scratch.eof(); scratch.skip(1)) {
        const std::string id = scratch.str("id");
        if (first.empty()) first = id;
        if (id.starts_with(remembered_id)) return id;
    }
    return first;
}

// The list entry with that id; false (end of file) when absent.
bool stand_on(const char* list, std::string_view id) {
    Table& scratch = t(list);
    // An empty id returns before the pointer moves, so callers must go by the result. On true the
    // table stays on the entry, and take_locality and confirm read their fields there.
    if (id.empty()) return false;
    for (scratch.go_top(); !scratch.eof(); scratch.skip(1))
        if (scratch.str("id") == id) return true;
    return false;
}

// Short ids are padded so that joined slices keep their positions: with id "  11", sub(id, 2, 4)
// is "11" and two bytes of padding.
std::string sub(std::string_view id, std::size_t from, std::size_t n) {
    return xbase::pad_bytes(id.size() > from ? id.substr(from, n) : std::string_view(), n);
}

// The chosen locality's codes in the boxes and its number remembered.
void take_locality(Picker& p) {
    if (!stand_on(locality_list, p.locality)) {
        p.posnum.clear();
        p.ddd.clear();
        return;
    }
    Table& l = t(locality_list);
    p.posnum = l.str("posnum");
    p.ddd = l.str("ddd");
    // Runs for a locality picked by default too, so opening the picker or changing region stores
    // its number. The region and district numbers are stored only by their choose functions.
    remember(kLocality, "id2", sub(p.locality, 4, 3));
}

void build_localities(Picker& p) {
    // A locality id starts with the region's two bytes and the district's number, found at bytes 4
    // and 5 of the district id. District "11  05" gives "1105"; with the remembered "  1" the
    // entry sought begins "1105  1".
    const std::string prefix = sub(p.district, 0, 2) + sub(p.district, 4, 2);
    if (p.district.empty()) {
        t(locality_list).zap();
        p.locality.clear();
    } else {
        fill_list(locality_list, prefix);
        p.locality = pick(locality_list, prefix + remembered(kLocality, 3));
    }
    take_locality(p);
}

void build_districts(Picker& p) {
    // The two bytes after the region's number keep localities out: region "  11" gives "11  ",
    // which matches district "11  05" but not locality "1105  1".
    const std::string prefix = sub(p.region, 2, 4);
    if (p.region.empty()) {
        t(district_list).zap();
        p.district.clear();
    } else {
        fill_list(district_list, prefix);
        p.district = pick(district_list, prefix + remembered(kDistrict, 3));
    }
    // Runs for an empty region too, so the locality list keeps no entries of an earlier branch.
    build_localities(p);
}

const char* list_alias(List l) {
    switch (l) {
        case List::regions: return region_list;
        case List::districts: return district_list;
        case List::localities: return locality_list;
        case List::search: break;
    }
    return nullptr;
}

}  // namespace

std::string joined_address(std::string_view region, std::string_view district,
                           std::string_view locality) {
    // An empty part still leaves its separator: "A", "" and "C" give "A", two blanks and "C".
    return std::string(xbase::trim(region)) + " " + std::string(xbase::trim(district)) + " " +
           std::string(xbase::trim(locality));
}

Picker open_picker() {
    auto& g = core::g();
    Picker p;
    p.target = std::string(xbase::trim(g.tdir(4)));
    p.lookup = xbase::ascii_iequals(p.target, lookup_target);
    // The row is noted by number because the table's pointer may move while the picker is open.
    // confirm refuses row 0.
    if (!p.lookup && !p.target.empty())
        if (Table* target = areas().find(p.target))
            if (!target->eof()) p.target_row = target->recno();

    const auto base = platform::host_path(g.ldir(1));
    const auto tempx = platform::host_path("tempx\\");
    areas().use(base, tree, tree, xbase::OpenMode::shared, "pds");
    areas().use(base, addresses, addresses, xbase::OpenMode::shared, "adpd");
    areas().use(base, spare, spare, xbase::OpenMode::shared, "bdpd");
    areas().use(tempx, region_list, region_list, xbase::OpenMode::exclusive, "pd1");
    areas().use(tempx, district_list, district_list, xbase::OpenMode::exclusive, "pd2");
    areas().use(tempx, locality_list, locality_list, xbase::OpenMode::exclusive, "pd3");

    // Region ids begin with two blanks, which sets them apart from the deeper levels.
    fill_list(region_list, "  ");
    p.region = pick(region_list, "  " + remembered(kRegion, 2));
    build_districts(p);

    // The search list: every address, on the remembered code or the next.
    Table& flat = t(addresses);
    core::use_order(flat, "adpd");
    // The scan leaves the table at its end, so the seek for the remembered code has to follow it.
    p.found = find_addresses(flat, "");
    const std::string code(xbase::trim(memory(kCode).str("modelid")));
    flat.seek_near(code);
    p.search_row = flat.eof() ? 0 : flat.recno();
    return p;
}

void close_tables() {
    for (const char* alias :
         {locality_list, district_list, region_list, spare, addresses, tree})
        areas().close(alias);
}

std::vector<Entry> entries(const Picker& p, List list) {
    std::vector<Entry> out;
    if (list == List::search) {
        Table& flat = t(addresses);
        // Reading the hits moves the shared pointer, so the row is saved and put back. The tree
        // lists below are left at their end instead.
        const std::uint32_t at = flat.recno();
        out.reserve(p.found.size());
        for (std::uint32_t r : p.found) {
            flat.go(r);
            out.push_back({r, {}, flat.str("adress"), flat.str("posnum"), flat.str("ddd")});
        }
        flat.go(at);
        return out;
    }
    Table& scratch = t(list_alias(list));
    for (scratch.go_top(); !scratch.eof(); scratch.skip(1))
        out.push_back({scratch.recno(), scratch.str("id"), scratch.str("adress"),
                       scratch.str("posnum"), scratch.str("ddd")});
    return out;
}

void choose_region(Picker& p, std::string_view id) {
    // An id that is not in the list changes neither the choice nor the memory.
    if (!stand_on(region_list, id)) return;
    p.region = std::string(id);
    remember(kRegion, "id2", sub(id, 2, 2));
    build_districts(p);
}

void choose_district(Picker& p, std::string_view id) {
    if (!stand_on(district_list, id)) return;
    p.district = std::string(id);
    remember(kDistrict, "id2", sub(id, 4, 2));
    build_localities(p);
}

void choose_locality(Picker& p, std::string_view id) {
    if (!stand_on(locality_list, id)) return;
    p.locality = std::string(id);
    take_locality(p);
}

void choose_search_row(Picker& p, std::uint32_t recno) {
    // Only rows of the latest search are accepted. The code is not remembered until confirm, so
    // browsing the hits leaves the memory alone.
    if (std::find(p.found.begin(), p.found.end(), recno) == p.found.end()) return;
    Table& flat = t(addresses);
    flat.go(recno);
    p.search_row = recno;
    p.posnum = flat.str("posnum");
    p.ddd = flat.str("ddd");
}

bool consonant(Picker& p, std::string_view syllable) {
    const char* alias = list_alias(p.active);
    if (alias == nullptr) return false;
    Table& scratch = t(alias);
    // The list's tag is on the name: byte order of the code page.
    scratch.seek_near(syllable);
    if (scratch.eof()) return false;
    // Copied before choosing, because the choose functions move this list's pointer.
    const std::string id = scratch.str("id");
    switch (p.active) {
        case List::regions: choose_region(p, id); break;
        case List::districts: choose_district(p, id); break;
        case List::localities: choose_locality(p, id); break;
        case List::search: break;
    }
    return true;
}

std::vector<std::uint32_t> find_addresses(Table& flat, std::string_view text) {
    std::vector<std::uint32_t> rows;
    const int field = flat.field_index("adress");
    // Rows come in the table's active order, so callers set adpd first. An empty text takes every
    // row.
    for (flat.go_top(); !flat.eof(); flat.skip(1))
        if (text.empty() || directory::contains_text(flat.str(field), text))
            rows.push_back(flat.recno());
    return rows;
}

bool quick_search(Picker& p, std::string_view typed) {
    p.search = std::string(xbase::trim(typed));
    Table& flat = t(addresses);
    core::use_order(flat, "adpd");
    p.found = find_addresses(flat, p.search);
    if (p.found.empty()) {
        // Without hits the tree becomes active again, and take_locality puts back the chosen
        // locality's codes in place of those of an earlier hit.
        p.search_row = 0;
        p.active = List::localities;
        take_locality(p);
        return false;
    }
    p.active = List::search;
    choose_search_row(p, p.found.front());
    return true;
}

bool confirm(Picker& p) {
    // Every refusal comes before the first replace, so false means that the target row was not
    // written.
    if (p.lookup || p.target_row == 0) return false;
    std::string posnum, ddd, address;
    if (p.active == List::search) {
        if (p.search_row == 0) return false;
        Table& flat = t(addresses);
        flat.go(p.search_row);
        if (flat.eof()) return false;
        posnum = flat.str("posnum");
        ddd = flat.str("ddd");
        address = flat.str("adress");
    } else {
        // The ids are looked up again because entries leaves the lists at their end. All three
        // levels must be chosen.
        if (!stand_on(region_list, p.region)) return false;
        const std::string region = t(region_list).str("adress");
        if (!stand_on(district_list, p.district)) return false;
        const std::string district = t(district_list).str("adress");
        if (!stand_on(locality_list, p.locality)) return false;
        Table& l = t(locality_list);
        posnum = l.str("posnum");
        ddd = l.str("ddd");
        address = joined_address(region, district, l.str("adress"));
    }
    // The screen that opened the picker may have closed its table meanwhile.
    Table* open = areas().find(p.target);
    if (open == nullptr) return false;
    Table& target = *open;
    target.go(p.target_row);
    if (target.eof()) return false;
    target.replace("ctpos", posnum);
    target.replace("cttel1", ddd);
    target.replace("ctadress", address);
    target.commit();
    // Tree choices were remembered as they were made; a search hit is stored only here, and
    // open_picker seeks it next time.
    if (p.active == List::search) remember(kCode, "modelid", posnum);
    return true;
}

// Stores only the window position and the mark; the tables are left to close_tables.
void closing(int left, int top) {
    datastore::store_window_position("posddd", {left, top});
    core::olist_mark("psdd", 0);
}

}  // namespace ordering::postal
