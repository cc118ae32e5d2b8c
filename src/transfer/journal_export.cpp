// The manifest writer and the export steps of the journal transfer: each
// step copies the period's rows of one kind from a local table into its
// staged copy in temp\ and from there onto the chosen drive, with the base
// data its rows refer to when base data goes along. No local table changes.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "core/globals.h"
#include "core/lymdc.h"
#include "datastore/catalogue.h"
#include "datastore/common_folders.h"
#include "datastore/maintenance.h"
#include "platform/paths.h"
#include "transfer/journal.h"
#include "transfer/medium.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/table_replace.h"
#include "xbase/workareas.h"

namespace transfer {

namespace {

using xbase::K;
using xbase::Table;

// The highest value the row-driven progress reaches, a little short of the full bar_width of 350.
constexpr int step_bar = 333;

bool begins(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Wide enough for an eight-digit date key taken as one number, such as 20030504. It serves the
// progress arithmetic; rows are selected by comparing the texts.
long long number(std::string_view digits) {
    long long n = 0;
    for (char c : digits)
        if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
}

// The four parts are padded to 20, 10, 10 and 4 bytes, giving a 44-byte key. The fixed widths keep
// neighbouring parts apart and let one key serve the duplicate sets, the seeks and set_key().
std::string foodstuff_key(const Table& t) {
    return xbase::pad_bytes(t.str("foodstuffs"), 20) + xbase::pad_bytes(t.str("std1"), 10) +
           xbase::pad_bytes(t.str("std2"), 10) + xbase::pad_bytes(t.str("unit"), 4);
}

// Takes a foodstuff_key() apart at offsets 0, 20, 30 and 40. A key shorter than 40 bytes would
// make substr throw, so pass only keys built by that function.
void set_key(Table& t, const std::string& key) {
    t.replace("foodstuffs", key.substr(0, 20));
    t.replace("std1", key.substr(20, 10));
    t.replace("std2", key.substr(30, 10));
    t.replace("unit", key.substr(40, 4));
}

// A source table, which must exist: its absence is no disk error of the
// medium but an ordinary one.
std::unique_ptr<Table> source(const fs::path& folder, std::string_view name,
                              std::string_view tag = {}) {
    const fs::path p = xbase::find_nocase(folder, std::string(name) + ".dbf");
    if (!fs::exists(p))
        throw xbase::Error(xbase::errc::invalid_argument,
                           "the table " + p.string() + " to transfer is missing");
    auto t = Table::open(p);
    if (!tag.empty()) t->set_order(tag);
    return t;
}

// The sequence of the fields counts as well as their names, types and sizes; only the case of the
// names is ignored. journal_step() uses the answer to choose between making the staged copy anew
// and filling the earlier one by field name.
bool same_structure(const xbase::Structure& a, const xbase::Structure& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!xbase::ascii_iequals(a[i].name, b[i].name) || a[i].type != b[i].type ||
            a[i].width != b[i].width || a[i].decimals != b[i].decimals)
            return false;
    return true;
}

// An empty table gives 0 instead of a division by zero. Row 50 of 200 gives floor(0.25 * 333) =
// 83, and the last row gives 333.
int row_bar(std::uint32_t row, std::uint32_t count) {
    if (count == 0) return 0;
    return static_cast<int>(std::floor(static_cast<double>(row) / count * step_bar));
}

// The shared folder a kind is exported from, as the transfer resolves it:
// the fixed Korean device texts, the first four bytes of the code.
std::optional<datastore::CommonFolder> shared_folder(datastore::CommonKind kind) {
    // When no folder results, check51() and check61() fall back to workdata and filter no rows by
    // work path.
    datastore::CommonQuery q;
    q.kind = kind;
    q.code = core::g().ldata(7);
    q.names = datastore::DeviceNames::korean;
    return datastore::common_folder(q);
}

}  // namespace

// Describes one export to journal_step(): where the rows come from, which of them travel and what
// the copies are called. The step functions start from of() and change only what differs. The two
// status texts are plain pointers, so they must outlive the step, as string literals do.
struct JournalTransfer::Journal {
    fs::path folder;
    std::string table, tag, staged, medium;
    const char* building = "";
    const char* copying = "";
    // Both bounds are inclusive and compared as text with the joined key_fields. of() fills them
    // from ymda and ymdb, which run() sets before any step; check41() and check71() put in their
    // own.
    std::string start, end;
    // Left empty, it lets every row of the period through.
    std::function<bool(const Table&)> keep;
    // The fields whose values, joined, are the row's date key.
    std::vector<const char*> key_fields = {"yyyy", "mm", "dd"};
    bool delete_after = false;  // the staged copy goes once on drive A: or B:
    bool show_copying = true;

    // A step over the table `name` of `folder` in the order `tag`: staged as
    // t<name>, written to the drive under its own name, over the chosen period.
    static Journal of(fs::path folder, const std::string& name, std::string tag,
                      const char* building, const char* copying) {
        Journal j;
        j.folder = std::move(folder);
        j.table = name;
        j.tag = std::move(tag);
        j.staged = "t" + name;
        j.medium = name;
        j.building = building;
        j.copying = copying;
        j.start = core::g().ymda;
        j.end = core::g().ymdb;
        return j;
    }
};

// The pairs hold for one direction only, so n must match the direction they were worked out for:
// foodstuffs_from() maps master into copy and passes 1. Without them the map is built again on
// each call, which is slow in a row loop.
void JournalTransfer::check33(int n, Table& master, Table& copy, const FieldMap* pairs) {
    Table& from = n == 1 ? master : copy;
    Table& to = n == 1 ? copy : master;
    const FieldMap map = pairs ? FieldMap() : map_fields(to, from);
    for (const auto& [i, j] : pairs ? *pairs : map) to.replace(i, from.str(j));
}

// Mirrors what the export steps write under the current ticks. guarded() subtracts the written
// names from this list, so a step that gains or loses a file needs the same change here, or a
// stopped run reports the wrong files.
std::vector<std::string> JournalTransfer::medium_files() const {
    std::vector<std::string> out;
    const bool drive = drive_medium();
    const bool package = check(2) && check(11);
    out.push_back(drive ? "lconfiga.dbf" : "tlconfig.dbf");
    // For a package the medium gets one file, so the manifest name added above is replaced and the
    // staged tables are not listed.
    if (package) {
        out = {"wdataa.exe"};
        return out;
    }
    // On drive A: or B: the file counts under its medium name, otherwise under its staged name.
    // These must be the names that to_drive() and note_staged() mark.
    auto add = [&](const char* staged, const char* medium) {
        out.push_back(drive ? medium : staged);
    };
    auto add_memo = [&](const char* staged, const char* medium) {
        add((std::string(staged) + ".dbf").c_str(), (std::string(medium) + ".dbf").c_str());
        add((std::string(staged) + ".fpt").c_str(), (std::string(medium) + ".fpt").c_str());
    };
    std::vector<int> kinds;
    if (check(2))
        kinds = {3, 4, 5, 6, 7, 8, 10};
    else
        for (int box = 3; box <= 8; ++box)
            if (check(static_cast<std::size_t>(box))) {
                kinds = {box};
                break;
            }
    const bool base = base_data();
    for (int kind : kinds) switch (kind) {
            case 3:
                add("tsfdbf1.dbf", "sfdbf1.dbf");
                if (base) {
                    add_memo("tsfdbf9", "sfdbf9");
                    add_memo("tsfdbf3", "sfdbf3");
                    if (!drive || (!check(2) && !check(4))) add_memo("tsfdbf5", "sfdbf5");
                }
                add("sfdbf5s.dbf", "sfdbf5s.dbf");
                break;
            case 4:
                add("tsfdbf2.dbf", "sfdbf2.dbf");
                add("tsfdbf22.dbf", "sfdbf22.dbf");
                if (base) add_memo("tsfdbf5", "sfdbf5");
                break;
            case 5:
                add("tsfdbf4.dbf", "sfdbf4.dbf");
                break;
            case 6:
                add("tctdfood.dbf", "ctdfood.dbf");
                if (base) {
                    add("tctfood.dbf", "ctfood.dbf");
                    add_memo("huncstmr", "huncstmr");
                    add("cscode4.dbf", "cscode4.dbf");
                }
                break;
            case 7:
                add("tsfrep2.dbf", "sfrep2.dbf");
                break;
            case 8:
                add("tsfrep3.dbf", "sfrep3.dbf");
                break;
            case 10:
                add("tsfdbf4a.dbf", "sfdbf4a.dbf");
                break;
        }
    // Keeps the first occurrence and so the writing order. A full run to C: adds tsfdbf5.dbf under
    // kind 3 and again under kind 4, yet it is one file.
    std::vector<std::string> unique;
    for (auto& name : out)
        if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
    return unique;
}

void JournalTransfer::to_drive(std::string_view staged_dbf, std::string_view medium_dbf) {
    guarded([&] {
        xbase::copy_table_pair(xbase::find_nocase(temp(), std::string(staged_dbf) + ".dbf"),
                               drive_root() / (std::string(medium_dbf) + ".dbf"));
    });
    // Reached only when the copy succeeded, so a file whose copy was cancelled stays among the
    // missing ones. The memo name is marked only when the drive really has that file.
    mark_written(std::string(medium_dbf) + ".dbf");
    if (has_memo(drive_root(), medium_dbf)) mark_written(std::string(medium_dbf) + ".fpt");
}

void JournalTransfer::remove_staged(std::string_view name) { remove_table(temp(), name); }

void JournalTransfer::note_staged(std::string_view name) {
    const std::string dbf = std::string(name) + ".dbf";
    const std::string fpt = std::string(name) + ".fpt";
    const bool memo = has_memo(temp(), name);
    staged_.insert(dbf);
    if (memo) staged_.insert(fpt);
    if (drive_medium()) return;
    mark_written(dbf);
    if (memo) mark_written(fpt);
}

void JournalTransfer::copy_whole(const fs::path& from_folder, std::string_view name,
                                 bool to_medium) {
    const std::string dbf = std::string(name) + ".dbf";
    const fs::path from = xbase::find_nocase(from_folder, dbf);
    // This check stands outside guarded(), so a missing source table goes straight up as an error
    // and no drive message appears.
    if (!fs::exists(from))
        throw xbase::Error(xbase::errc::invalid_argument,
                           "the table " + from.string() + " to transfer is missing");
    guarded([&] { xbase::copy_table_pair(from, temp() / dbf); });
    note_staged(name);
    if (to_medium && drive_medium()) to_drive(name, name);
}

void JournalTransfer::tlconfig() {
    const fs::path folder = temp();
    fs::path path = xbase::find_nocase(folder, "tlconfig.dbf");
    guarded([&] {
        // An existing manifest file is reused, and only a missing one is created with the lconfig
        // layout. As path is captured by reference, the copy to the drive below uses the same
        // file.
        if (!fs::exists(path)) {
            path = folder / "tlconfig.dbf";
            Table::create(path, datastore::table_def(datastore::Folder::program, "lconfig").fields);
        }
        auto m = Table::open(path, xbase::OpenMode::exclusive);
        // Emptying the table first makes the operation repeatable: a retry after a failure halfway
        // does not leave rows twice.
        m->zap();
        Table& lc = xbase::WorkAreas::global().get("lconfig");
        if (lc.order() != "lc") lc.set_order("lc");
        // The padding gives a short code blanks at its missing levels, and the loop skips a blank
        // level.
        const std::string code = xbase::pad_bytes(core::g().ldata(7), 5);
        const std::string workpath = K("작업경로");
        const FieldMap map = map_fields(*m, lc);
        const int k = level_count(code);
        for (int i = 1; i <= k; ++i) {
            if (code[static_cast<std::size_t>(i - 1)] == ' ') continue;
            // Each level searches the "g" rows from their start again, since its match may stand
            // before that of the level above. The break takes the first match, so a level adds one
            // row at most, and none when nothing matches.
            lc.seek_near("g");
            for (; !lc.eof() && begins(lc.str("id1"), "g"); lc.skip(1))
                if (begins(lc.str("device"), workpath) && level_matches(lc.str("id2"), code, i)) {
                    append_row(*m, lc, map);
                    break;
                }
        }
        m->append_blank();
        m->replace("id1", "g ");
        m->replace("device", K("이동기간"));
        m->replace("model", text1);
        m->replace("modelid", text2);
    });
    note_staged("tlconfig");
    if (!drive_medium()) return;
    guarded([&] { xbase::copy_table_pair(path, drive_root() / "lconfiga.dbf"); });
    mark_written("lconfiga.dbf");
    // Only a drive medium gets this far. On C: or for a package the staged manifest has to stay,
    // because it is the medium itself or is packed with the other tables.
    remove_staged("tlconfig");
    // remove_staged() deletes the file but does not touch staged_, so the name is taken out here.
    staged_.erase("tlconfig.dbf");
}

// Builds the staged copy of one table, records it and, for a drive medium, copies it on and
// deletes it if delete_after is set. The bar ends at 0, ready for whatever the calling step does
// next. A step that still reads its staged copy must leave delete_after off and remove the copy
// itself.
void JournalTransfer::journal_step(const Journal& j) {
    status(j.building);
    auto src = source(j.folder, j.table, j.tag);
    std::vector<int> key_fields;
    for (const char* f : j.key_fields) key_fields.push_back(src->field_index(f));
    // The numeric bounds serve only the bar; rows are chosen by comparing the text keys.
    const long long s = number(j.start), e = number(j.end);
    std::uint32_t copied = 0;
    // A row of the period that passes the step's filter, the bar moved for
    // every row of the period read.
    auto take = [&](const Table& t) {
        std::string key;
        for (int f : key_fields) key += t.str(f);
        // The upper bound is compared over its own length only, so a longer key that begins with
        // the last date still belongs to the period: with end "20030531", the key "200305312" is
        // kept.
        if (key < j.start || key.substr(0, j.end.size()) > j.end) return false;
        // A period of one day would divide by zero below, so the bar counts the copied rows
        // instead and stops moving after 333.
        if (s == e) {
            if (copied <= step_bar) bar(static_cast<int>(copied));
        } else {
            // From 20030501 to 20030531, the key 20030516 gives floor(15 / 30 * 333) = 166. The
            // difference is between the numbers, not in days, so the bar jumps where a month
            // changes.
            bar(static_cast<int>(std::floor(static_cast<double>(number(key.substr(0, 8)) - s) /
                                            (e - s) * step_bar)));
        }
        if (j.keep && !j.keep(t)) return false;
        ++copied;
        return true;
    };
    guarded([&] {
        // Counted afresh on each attempt, or after a retry the one-day bar would go on from the
        // rows of the failed one.
        copied = 0;
        const fs::path earlier = xbase::find_nocase(temp(), j.staged + ".dbf");
        bool same_layout = !fs::exists(earlier);
        // The table opened for the comparison is a temporary, gone at the end of this statement
        // and thus before remove_table() deletes its files.
        if (!same_layout)
            same_layout = same_structure(Table::open(earlier)->structure(), src->structure());
        if (same_layout) {
            // The layout the copy would be made with: the rows go whole.
            remove_table(temp(), j.staged);
            // copy_to() has no period of its own; the filter is what limits it to the wanted rows,
            // and it moves the bar as well.
            src->set_filter(take);
            // The destructor clears the filter even when copy_to() throws. src outlives this
            // attempt, and a retry must not begin with the old filter still set.
            struct Unfilter {
                Table& t;
                ~Unfilter() { t.set_filter({}); }
            } unfilter{*src};
            src->copy_to(temp() / (j.staged + ".dbf"));
            return;
        }
        // An earlier copy of another layout is emptied and reused: the
        // fields it has, by name.
        auto dst = staged_copy(temp(), j.staged, *src, false);
        const FieldMap map = map_fields(*dst, *src);
        // This path needs the order named by the tag to follow the date key: the walk starts near
        // the first date and breaks at the first key past the last one. take() still checks both
        // bounds and the filter.
        src->seek_near(j.start);
        for (; !src->eof(); src->skip(1)) {
            std::string key;
            for (int f : key_fields) key += src->str(f);
            if (key.substr(0, j.end.size()) > j.end) break;
            if (take(*src)) append_row(*dst, *src, map);
        }
    });
    src.reset();
    note_staged(j.staged);
    // With show_copying off, the text is left out only when Check11 is set.
    if (j.show_copying || !check(11)) status(j.copying);
    if (drive_medium()) {
        to_drive(j.staged, j.medium);
        if (j.delete_after) remove_staged(j.staged);
    }
    bar(0);
    status("작업이 완료되었습니다.");
}

// Can be called several times on the same target, as check41() does for its two tables. The keys
// already in the target are collected first, so a later call or a retry adds only foodstuffs that
// are not there yet.
void JournalTransfer::foodstuffs_from(Table& tsfdbf5, std::string_view from) {
    auto master = source(platform::host_path(basedata), "sfdbf5", "sfdbf5");
    std::set<std::string> have;
    tsfdbf5.scan([&](Table& t) {
        have.insert(foodstuff_key(t));
        return true;
    });
    auto lines = Table::open(xbase::find_nocase(temp(), std::string(from) + ".dbf"));
    // The target comes first and the master second, the direction check33() expects for 1. Working
    // it out once here spares the mapping for each row.
    const FieldMap whole = map_fields(tsfdbf5, *master);
    const std::uint32_t count = lines->record_count();
    std::uint32_t row = 0;
    lines->scan([&](Table& line) {
        bar(row_bar(++row, count));
        const std::string key = foodstuff_key(line);
        // The insert both tests the key and records it, so a foodstuff on several lines is handled
        // at its first line only.
        if (!have.insert(key).second) return true;
        tsfdbf5.append_blank();
        set_key(tsfdbf5, key);
        // A foodstuff unknown to the master keeps the row just appended, with nothing but its key
        // fields filled.
        if (master->seek(key)) check33(1, *master, tsfdbf5, &whole);
        return true;
    });
}

// Works as a chain in which each staged table feeds the next: the plans in tsfdbf1 select the
// dishes and ingredient lines, and the lines in tsfdbf3 select the foodstuffs. On a drive medium a
// staged copy may therefore be removed only after the following stage has read it.
void JournalTransfer::check31() {
    const fs::path work = platform::host_path(workdata);
    const fs::path base = platform::host_path(basedata);
    const bool drive = drive_medium();
    journal_step(Journal::of(work, "sfdbf1", "sfdbf1", "이동용 식단짜기 자료를 만듭니다.",
                             "식단짜기 자료를 복사 합니다."));

    if (base_data()) {
        // Dishes: each planned dish once, with all its ingredient lines.
        bar(0);
        status("식단짜기 용 기초자료를 만듭니다.");
        auto dishes = source(base, recipe + "9", "sfdbf9");
        auto lines = source(base, recipe + "3", "sfdbf3");
        guarded([&] {
            auto t9 = staged_copy(temp(), "tsfdbf9", *dishes, false);
            auto t3 = staged_copy(temp(), "tsfdbf3", *lines, false);
            auto plans = Table::open(xbase::find_nocase(temp(), "tsfdbf1.dbf"));
            const int menu9 = t9->field_index("menu");
            // Only fields found in both tables are paired, so a recipe table lacking one of them
            // still exports the others.
            std::vector<std::pair<int, int>> dish_fields;
            for (const char* f : {"cook", "memo"})
                if (t9->field_index(f) >= 0 && dishes->field_index(f) >= 0)
                    dish_fields.emplace_back(t9->field_index(f), dishes->field_index(f));
            FieldMap line_fields;
            for (const char* f :
                 {"menu", "foodstuffs", "std1", "std2", "unit", "umass", "ssort", "memo"})
                if (t3->field_index(f) >= 0 && lines->field_index(f) >= 0)
                    line_fields.emplace_back(t3->field_index(f), lines->field_index(f));
            std::set<std::string> seen;
            const std::uint32_t count = plans->record_count();
            std::uint32_t row = 0;
            plans->scan([&](Table& p) {
                bar(row_bar(++row, count));
                const std::string name = xbase::pad_bytes(p.str("menu"), 20);
                // A dish planned on several days is taken at its first appearance. The name is
                // padded to 20 bytes so that it matches the comparison in the line loop below.
                if (!seen.insert(name).second) return true;
                t9->append_blank();
                // The name is written before the lookup, so a planned dish that the recipe table
                // lacks still has its row, with cook and memo left blank.
                if (menu9 >= 0) t9->replace(menu9, name);
                if (dishes->seek(name))
                    for (const auto& [i, f] : dish_fields) t9->replace(i, dishes->str(f));
                // The seek lands on a line of the dish, and the walk ends when the menu name
                // changes. This relies on the sfdbf3 order keeping the lines of one dish together.
                for (bool hit = lines->seek(name);
                     hit && !lines->eof() && xbase::pad_bytes(lines->str("menu"), 20) == name;
                     lines->skip(1))
                    append_row(*t3, *lines, line_fields);
                return true;
            });
        });
        note_staged("tsfdbf9");
        note_staged("tsfdbf3");
        if (drive) remove_staged("tsfdbf1");
        status("식단짜기 용 기초자료를 복사 합니다.");
        remove_index(temp(), "tsfdbf9");
        if (drive) {
            to_drive("tsfdbf9", "sfdbf9");
            to_drive("tsfdbf3", "sfdbf3");
            // Only the dish table can go now; tsfdbf3 is still to be read by foodstuffs_from() and
            // is removed after that.
            remove_staged("tsfdbf9");
        }

        // Foodstuffs of the ingredient lines, whole rows.
        bar(0);
        status("영양표 용 기초자료를 만듭니다.");
        auto master = source(base, "sfdbf5", "sfdbf5");
        guarded([&] {
            auto t5 = staged_copy(temp(), "tsfdbf5", *master, true);
            foodstuffs_from(*t5, "tsfdbf3");
        });
        master.reset();
        note_staged("tsfdbf5");
        remove_index(temp(), "tsfdbf3");
        if (drive) remove_staged("tsfdbf3");
        // In a full run the foodstuff table is not finished yet: check41() adds the cost
        // foodstuffs and then copies it to the drive.
        if (!check(2) && !check(4) && !check(11)) {
            status("영양표 용 기초자료를 복사 합니다.");
            if (drive_medium()) {
                to_drive("tsfdbf5", "sfdbf5");
                remove_staged("tsfdbf5");
            }
        }
    }

    // The foodstuff display order goes with every meal-plan export.
    status("경비계산 용 기초자료를 복사 합니다.");
    bar(100);
    copy_whole(base, "sfdbf5s", true);
}

// Exports the two cost tables one after the other, then gathers the foodstuffs of both into a
// single tsfdbf5. The staged cost tables keep delete_after off because they are read again for
// that.
void JournalTransfer::check41() {
    const fs::path work = platform::host_path(workdata);
    const bool drive = drive_medium();
    const std::string start = key_of_display(text1);
    const std::string end = key_of_display(text2);
    auto step = [&](const char* name, const char* building, const char* copying) {
        Journal j = Journal::of(work, name, name, building, copying);
        j.start = start;
        j.end = end;
        journal_step(j);
    };
    step("sfdbf2", "이동용 경비계산 자료1을 만듭니다.", "경비계산 자료1을 복사합니다.");
    bar(0);
    step("sfdbf22", "이동용 경비계산 자료2를 만듭니다.", "경비계산 자료2를 복사합니다.");
    if (!base_data()) return;

    bar(0);
    status("영양표 용 기초자료를 만듭니다.");
    auto master = source(platform::host_path(basedata), "sfdbf5", "sfdbf5");
    // With the meal plans ahead in this run, their foodstuffs are extended.
    const bool afresh =
        !(check(2) || check(3)) || !fs::exists(xbase::find_nocase(temp(), "tsfdbf5.dbf"));
    guarded([&] {
        auto t5 = afresh ? staged_copy(temp(), "tsfdbf5", *master, true)
                         : Table::open(xbase::find_nocase(temp(), "tsfdbf5.dbf"),
                                       xbase::OpenMode::exclusive);
        // A retry may find rows from the failed attempt in an extended copy; foodstuffs_from()
        // reads the keys present first, so none is added twice.
        foodstuffs_from(*t5, "tsfdbf2");
        foodstuffs_from(*t5, "tsfdbf22");
    });
    master.reset();
    note_staged("tsfdbf5");
    if (drive) {
        remove_staged("tsfdbf2");
        remove_staged("tsfdbf22");
    }
    status("영양표 용 기초자료를 복사 합니다.");
    remove_index(temp(), "tsfdbf5");
    if (drive) {
        to_drive("tsfdbf5", "sfdbf5");
        if (!check(2)) remove_staged("tsfdbf5");
    }
}

void JournalTransfer::check51() {
    const auto shared = shared_folder(datastore::CommonKind::inout);
    comndata = shared ? shared->stored : workdata;
    // Rows are filtered by work path only when the shared folder differs from this path's own;
    // otherwise every row in the table may travel.
    const bool foreign_rows = shared && !datastore::same_folder(comndata, workdata);
    const std::string code = id2;
    const std::string adjustment = K("조정");
    Journal j =
        Journal::of(shared ? shared->host : platform::host_path(workdata), "sfdbf4", "sfdbf4",
                    "이동용 입고출고 자료를 만듭니다.", "입고출고 자료를 복사합니다.");
    j.delete_after = true;
    // Rows whose smemo does not begin with the adjustment word stay behind, whichever folder they
    // come from. The lambda holds references to locals of this function, which is fine because
    // journal_step() finishes with it before returning.
    j.keep = [&](const Table& t) {
        return begins(t.str("smemo"), adjustment) &&
               (!foreign_rows || travels_with(t.str("id2"), code));
    };
    journal_step(j);
}

void JournalTransfer::check61() {
    const auto shared = shared_folder(datastore::CommonKind::order);
    comndata = shared ? shared->stored : workdata;
    const bool foreign_rows = shared && !datastore::same_folder(comndata, workdata);
    const std::string code = id2;
    const bool drive = drive_medium();
    Journal j =
        Journal::of(shared ? shared->host : platform::host_path(workdata), "ctdfood", "ctdfy",
                    "이동용 발주하기 자료를 만듭니다.", "발주하기 자료를 복사 합니다.");
    // delete_after also stays off here, since the staged orders are read again below to find their
    // foodstuffs.
    j.show_copying = false;
    if (foreign_rows) j.keep = [&](const Table& t) { return travels_with(t.str("id2"), code); };
    journal_step(j);
    if (!base_data()) return;

    // The order-file rows of the ordered foodstuffs.
    bar(0);
    status("발주하기 용 기초자료를 만듭니다.");
    const fs::path base = platform::host_path(basedata);
    // The name of the order file depends on the first four bytes of the work-path code, while the
    // staged copy is called tctfood in every case.
    auto orderfile = source(base, datastore::order_file_name(code.substr(0, 4)), "ctf");
    guarded([&] {
        auto t = staged_copy(temp(), "tctfood", *orderfile, true);
        auto orders = Table::open(xbase::find_nocase(temp(), "tctdfood.dbf"));
        FieldMap fields;
        for (const char* f : {"ctcode4", "namen", "market1", "market2", "lastuprice"})
            if (t->field_index(f) >= 0 && orderfile->field_index(f) >= 0)
                fields.emplace_back(t->field_index(f), orderfile->field_index(f));
        std::set<std::string> have;
        const std::uint32_t count = orders->record_count();
        std::uint32_t row = 0;
        orders->scan([&](Table& o) {
            bar(row_bar(++row, count));
            const std::string key = foodstuff_key(o);
            // Each ordered foodstuff gets one row, however many orders name it.
            if (!have.insert(key).second) return true;
            t->append_blank();
            set_key(*t, key);
            // A foodstuff missing from the order file keeps a row holding only its key, as in
            // foodstuffs_from().
            if (orderfile->seek(key))
                for (const auto& [i, f] : fields) t->replace(i, orderfile->str(f));
            return true;
        });
    });
    orderfile.reset();
    note_staged("tctfood");
    remove_index(temp(), "tctfood");
    if (drive) {
        // Possible only now: the orders table opened for the scan was closed at the end of the
        // guarded block.
        remove_staged("tctdfood");
        status("발주하기 용 기초자료를 복사 합니다.");
        to_drive("tctfood", "ctfood");
        remove_staged("tctfood");
    }

    bar(0);
    status("발주처 용 기초자료를 복사 합니다.");
    copy_whole(base, "huncstmr", true);
    copy_whole(base, "cscode4", true);
}

void JournalTransfer::check71() {
    auto& g = core::g();
    // Puts the date into ymd(1) to ymd(3), where lymdc2() works from, and returns the resulting
    // tymd(1) as text. The shared ymd fields are overwritten on the way and hold the end date
    // after the second call. A numeric result is cast to an integer so that no decimals get into
    // the key.
    auto week_sunday = [&](const std::string& display) {
        const std::string key = key_of_display(display);
        g.ymd(1) = key.substr(0, 4);
        g.ymd(2) = key.size() >= 6 ? key.substr(4, 2) : "";
        g.ymd(3) = key.size() >= 8 ? key.substr(6, 2) : "";
        core::ymdc().lymdc2();
        const core::Value& v = g.tymd(1);
        return std::holds_alternative<double>(v)
                   ? std::to_string(static_cast<long long>(std::get<double>(v)))
                   : core::text_of(v);
    };
    const std::string start = week_sunday(text1);
    const std::string end = week_sunday(text2);
    Journal j = Journal::of(platform::host_path(workdata), "sfrep2", "r2",
                            "이동용 주간계획 자료를 만듭니다.", "주간계획 자료를 복사 합니다.");
    // Both bounds pass through the same conversion and replace the plain dates set by of(),
    // because they are compared with fn as text.
    j.start = start;
    j.end = end;
    j.key_fields = {"fn"};
    j.delete_after = true;
    journal_step(j);
}

void JournalTransfer::check81() {
    Journal j = Journal::of(platform::host_path(workdata), "sfrep3", "r3",
                            "이동용 급식일지 자료를 만듭니다.", "급식일지 자료를 복사 합니다.");
    // The key is the fn value alone, while the bounds stay the chosen dates from ymda and ymdb.
    // With an eight-byte end date, only the first eight bytes of fn count against the upper bound.
    j.key_fields = {"fn"};
    j.delete_after = true;
    journal_step(j);
}

// Runs only as part of a full export, as run() has no single-kind entry for it. The default yyyy,
// mm and dd fields form the key, and no later step reads the staged copy, so a drive medium can
// drop it at once.
void JournalTransfer::check101() {
    Journal j = Journal::of(platform::host_path(workdata), "sfdbf4a", "sfdbf4a",
                            "이동용 급식인원 자료를 만듭니다.", "급식인원 자료를 복사합니다.");
    j.delete_after = true;
    journal_step(j);
}

}  // namespace transfer
