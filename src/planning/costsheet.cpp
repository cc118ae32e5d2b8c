#include "planning/costsheet.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/journal.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "datastore/common_folders.h"
#include "datastore/config_rules.h"
#include "planning/costsheet_edit.h"
#include "planning/ledger.h"
#include "planning/mealcount_copy.h"
#include "planning/row_keys.h"
#include "planning/worklist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

fs::path tempx() { return platform::host_path("tempx\\"); }

// The host file of a table in a stored folder, found without regard to case.
fs::path table_file(std::string_view stored_folder, std::string_view name) {
    return platform::host_path(std::string(stored_folder) + std::string(name) + ".dbf");
}
bool table_exists(std::string_view stored_folder, std::string_view name) {
    std::error_code ec;
    return fs::exists(table_file(stored_folder, name), ec);
}

// Closes the alias when open and opens the table again, shared, in `tag`.
void reopen(const fs::path& folder, std::string_view name, std::string_view alias,
            std::string_view tag) {
    areas().close(alias);
    areas().use(folder, name, alias, xbase::OpenMode::shared, tag);
}
// The same for a table of a stored folder that may not exist: a missing one
// leaves the alias as it was.
void reopen_when_present(std::string_view stored_folder, std::string_view name,
                         std::string_view alias, std::string_view tag) {
    if (!table_exists(stored_folder, name)) return;
    reopen(platform::host_path(stored_folder), name, alias, tag);
}
// A scratch table of tempx, exclusive, opened when not open: its rows are
// made again on every use and need not survive a crash.
Table& scratch(std::string_view name, std::string_view tag = {}) {
    if (Table* t = areas().find(name)) return *t;
    Table& t = areas().use(tempx(), name, name, xbase::OpenMode::exclusive, tag);
    t.set_scratch();
    return t;
}

// The live rows of a copy table in record order.
std::vector<std::uint32_t> live_rows(Table& t) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t rec = 1; rec <= t.record_count(); ++rec) {
        t.go(rec);
        if (!t.deleted()) out.push_back(rec);
    }
    return out;
}

// Pastes the rows of a copy table over the day's rows of `day_table`: the
// day's rows overwritten in stored order, new rows appended with the date
// when they run out, the day's remaining rows deleted; the copy table is
// emptied, so a copy is pasted once. Nothing happens when it is empty.
void paste_copy(Table& copy, Table& day_table, std::string_view tag, std::string_view date,
                std::string_view code, const std::vector<std::string_view>& fields) {
    const std::vector<std::uint32_t> copied = live_rows(copy);
    if (copied.empty()) return;
    const std::vector<std::uint32_t> targets = core::rows_of_date(day_table, tag, date);
    std::size_t next = 0;
    for (std::uint32_t from : copied) {
        copy.go(from);
        if (next < targets.size()) {
            day_table.go(targets[next++]);
        } else {
            day_table.append_blank();
            put_day_key(day_table, date);
        }
        for (std::string_view f : fields) day_table.replace(f, copy.str(f));
        day_table.replace("id2", code);
    }
    for (; next < targets.size(); ++next) {
        day_table.go(targets[next]);
        day_table.remove();
    }
    copy.zap();
}

constexpr std::string_view key_fields[] = {"foodstuffs", "std1", "std2", "unit"};

std::string message_text(std::string_view keyword, std::string_view english,
                         std::string_view korean) {
    return xbase::from_cp949(core::changedefine(
        "menu12", keyword, english, xbase::to_cp949(std::string(korean)), core::g().clanguage));
}

// A common table that is not there: reported with its folder and name.
void report_missing(PublishReport& report, const std::string& folder, std::string_view name) {
    const std::string where = folder + std::string(name) + ".dbf";
    report.missing.push_back(where);
    platform::message_box(message_text("nocommontable", "This common table is missing:",
                                       "공통경로의 테이블이 없습니다:") +
                              " " + xbase::from_cp949(where),
                          "morva95", platform::Buttons::ok, platform::Icon::exclamation);
}

// The common folder of a kind for the path's first four bytes; a refused
// configured name is reported like a missing table and counts as none.
std::optional<datastore::CommonFolder> resolve(datastore::CommonKind kind, const std::string& id2,
                                               PublishReport& report) {
    datastore::CommonQuery q;
    q.kind = kind;
    q.code = id2;
    try {
        return datastore::common_folder(q);
    } catch (const datastore::RefusedName& e) {
        report_missing(report, xbase::to_cp949(e.name()), "");
        return std::nullopt;
    }
}

}  // namespace

// ---- The order date

double pre_order_days(std::string_view code) {
    Table* lc = areas().find("lconfig");
    if (lc == nullptr) return 0;
    const std::string device = core::changedefine("options", "PreOrderDates", "PreOrderDates",
                                                  K("사전발주일자"), core::g().clanguage);
    const std::string whole = xbase::pad_bytes(code, 5);
    const std::string key = core::lconfig_key("o ", device, whole);
    core::use_order(*lc, "lc");
    for (bool hit = lc->seek(key); hit && !lc->eof(); lc->skip(1)) {
        if (lc->str("id1") != "o " || trimmed(lc->str("device")) != trimmed(device)) break;
        if (lc->str("id2").substr(0, 5) != whole) break;
        return std::strtod(trimmed(lc->str("modelid")).c_str(), nullptr);
    }
    return 0;
}

std::string order_date(std::string_view day, std::string_view code) {
    core::check_day_key(day);
    const long days = static_cast<long>(std::floor(std::fabs(pre_order_days(code))));
    if (days == 0) return std::string(day);
    const int y = std::atoi(std::string(day.substr(0, 4)).c_str());
    const unsigned m = static_cast<unsigned>(std::atoi(std::string(day.substr(4, 2)).c_str()));
    const unsigned d = static_cast<unsigned>(std::atoi(std::string(day.substr(6, 2)).c_str()));
    const std::chrono::sys_days at{std::chrono::year{y} / std::chrono::month{m} /
                                   std::chrono::day{d}};
    return day_key_of(at - std::chrono::days{days});
}

// ---- Opening

void CostSheetRun::open(const std::string& caption, const std::string& menu_code) {
    auto& g = core::g();
    // 1. The hand-off values; every opening starts in the full roll-forward.
    sheet_.ymd1 = core::text_of(g.tymd(1));
    core::check_day_key(sheet_.ymd1);
    g.tymd(2) = std::string();
    ymd8 = core::text_of(g.tymd(8));
    sheet_.id2 = xbase::pad_bytes(core::text_of(g.tdata(7)), 5);
    sheet_.basedata = g.tdir(1);
    sheet_.workdata = g.tdir(2);
    recipe = trimmed(g.tdir(3));
    if (recipe.empty()) recipe = "sfdbf";
    comndata = sheet_.workdata;
    sheet_.caption = caption;
    menua = menu_code;
    sheet_.id3 = 0;

    // 2. The ledger folder.
    comndata = cost_ledger_folder(meal_use_sheet());

    // 3. The tables.
    for (std::string_view name : {"sfdbf21", "sfdbf241", "sfdbf242", "sfdbf25", "sfdbf26"})
        scratch(name).zap();
    open_worklist_tables(tempx(), platform::host_path(sheet_.basedata));
    for (std::string_view name : {"sfdbf27", "sfdbf42"}) scratch(name);
    scratch("sfdbf43", "sfdbf43");
    scratch("sfdbf4c", "sfdbf4c");
    const fs::path work = platform::host_path(sheet_.workdata);
    const fs::path base = platform::host_path(sheet_.basedata);
    reopen(work, "sfdbf1", "sfdbf1", "sfdbf1");
    sheet_.m123 = recipe + "3";
    m129 = recipe + "9";
    reopen(base, sheet_.m123, sheet_.m123, "sfdbf3");
    reopen(base, m129, m129, "sfdbf9");
    if (!areas().used("sfdbf5"))
        areas().use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    for (std::string_view name : {"sfdbf2", "sfdbf22", "sfdbf4a", "sfdbf4a1"})
        reopen_when_present(sheet_.workdata, name, name, name);
    reopen_when_present(comndata, "sfdbf4", ledger_alias, "sfdbf4");
    reopen_when_present(comndata, "sfdbf41", master_alias, "sfdbf41");

    // 4. The dish box.
    dishes.clear();
    Table& plan = areas().get("sfdbf1");
    for (std::uint32_t rec : core::rows_of_date(plan, "sfdbf1", sheet_.ymd1)) {
        plan.go(rec);
        dishes.push_back(plan.str("menu"));
    }

    // 5. A work path's day built from the plan where it has nothing yet; the
    // day cost list is written in the stored list order, as step 6 reads it.
    if (!combined()) {
        sheet_.list_order = list_order_setting(false);
        Table* counts = areas().find("sfdbf4a");
        if (counts == nullptr || core::rows_of_date(*counts, "sfdbf4a", sheet_.ymd1).empty())
            open_head_count();
        if (core::rows_of_date(areas().get("sfdbf2"), "sfdbf2", sheet_.ymd1).empty()) new2(sheet_);
        if (core::rows_of_date(areas().get("sfdbf22"), "sfdbf22", sheet_.ymd1).empty())
            new22(sheet_, sheet_.ymd1);
    }

    // 6. The stored list order builds the first display.
    open_list_order(sheet_, panel_, views_);

    // 7. Without a head count the sheet asks for one and takes it when the
    // focus comes back (5 becomes 42 on the first focus).
    if (!combined() && trimmed(count_text(panel_.head_count)) == "0") {
        open_head_count();
        sheet_.id3 = 5;
    }
}

bool CostSheetRun::open_head_count() {
    if (!new4a(meal_use_sheet())) return false;
    sheet_.id3 = 42;
    return true;
}

// ---- Focus

bool CostSheetRun::waiting_for_head_count() const {
    return (sheet_.id3 == 5 || sheet_.id3 == 42) && core::is_screen_open("lb51");
}

bool CostSheetRun::focus_returned() {
    if (waiting_for_head_count()) {
        sheet_.id3 = 42;
        return true;
    }
    bool release = false;
    auto run = [&] {
        if (sheet_.id3 == 42)
            release = !apply_head_count();
        else
            dispatch();
    };
    try {
        run();
    } catch (const xbase::Error& e) {
        if (e.code() != record_out_of_range) throw;
        // The remembered row has gone: the pick goes to the last row, once.
        sheet_.id3 = 1;
        Table& work = areas().get(worklist_alias);
        core::use_order(work, "sfdbf24");
        work.go_bottom();
        rec1 = work.eof() ? 0 : work.recno();
        run();
    }
    return !release;
}

void CostSheetRun::dispatch() {
    switch (sheet_.id3) {
        case 1:
            if (hooks_.apply_pick)
                hooks_.apply_pick();
            else
                apply_pick(*this);
            sheet_.id3 = 0;
            break;
        case 2:
            reload();
            break;
        case 5:
            sheet_.id3 = 42;
            break;
        default:
            break;
    }
}

bool CostSheetRun::focus_lost() {
    if (sheet_.id3 != 41) return true;
    auto& g = core::g();
    g.tymd(2) = std::string("inoutput");
    try {
        new41(meal_use_sheet(), RollMode::inoutput);
    } catch (...) {
        g.tymd(2) = std::string();
        throw;
    }
    g.tymd(2) = std::string();
    return true;
}

bool CostSheetRun::apply_head_count() {
    new27(panel_sheet(), panel_);
    if (views_.nutrients != nullptr) views_.nutrients->refresh();
    if (trimmed(count_text(panel_.head_count)) == "0") {
        const std::string text = core::changedefine(
            "number", "mess1", "It's recommended that the item Meal had numbers.",
            K("[급식] 항목에 인원을 입력하십시오."), core::g().clanguage);
        platform::message_box(xbase::from_cp949(text), "morva95", platform::Buttons::ok);
        sheet_.id3 = 0;
        return false;
    }
    Table& plan = areas().get("sfdbf1");
    for (std::uint32_t rec : core::rows_of_date(plan, "sfdbf1", sheet_.ymd1)) {
        plan.go(rec);
        plan.replace("man", panel_.head_count);
    }
    sheet_.id3 = 0;
    ask_rebuild();
    return true;
}

bool CostSheetRun::ask_rebuild() {
    const std::string question =
        "화면의 자료를 지우고,\r 식단짜기 자료를 사용하여 다시 작성합니다.";
    const auto answer = platform::message_box(question, "morva95", platform::Buttons::ok_cancel,
                                              platform::Icon::question, platform::Answer::cancel);
    if (answer != platform::Answer::ok) return false;
    rebuild_sheet(sheet_, panel_, views_);
    if (hooks_.refreshed) hooks_.refreshed();
    return true;
}

void CostSheetRun::reload() {
    reopen_when_present(sheet_.workdata, "sfdbf2", "sfdbf2", "sfdbf2");
    reopen_when_present(sheet_.workdata, "sfdbf22", "sfdbf22", "sfdbf22");
    if (!combined()) {
        std::vector<std::string_view> line_fields{"menu", "mass", "uprice", "price", "ssort"};
        std::vector<std::string_view> cost_fields{"fss", "mass", "uprice", "price", "ssort"};
        for (auto f : key_fields) {
            line_fields.push_back(f);
            cost_fields.push_back(f);
        }
        paste_copy(scratch("sfdbf21"), areas().get("sfdbf2"), "sfdbf2", sheet_.ymd1, sheet_.id2,
                   line_fields);
        paste_copy(scratch("sfdbf241"), areas().get("sfdbf22"), "sfdbf22", sheet_.ymd1, sheet_.id2,
                   cost_fields);
    }
    new23(sheet_);
    new24(sheet_);
    if (views_.grid != nullptr) new25(*views_.grid);
    new27(panel_sheet(), panel_);
    if (views_.nutrients != nullptr) views_.nutrients->refresh();
    new42(meal_use_sheet());
    if (hooks_.refreshed) hooks_.refreshed();
}

void CostSheetRun::choose_order(int order) {
    // The change step keeps the list being left by the order in force.
    sheet_.id3 = 10 + sheet_.list_order;
    choose_list_order(sheet_, panel_, order, views_);
    if (hooks_.refreshed) hooks_.refreshed();
}

// ---- Closing

double CostSheetRun::total_amount() const {
    const std::string shown = trimmed(sheet_.text3);
    char* end = nullptr;
    const double value = std::strtod(shown.c_str(), &end);
    if (!shown.empty() && end != nullptr && *end == '\0') return value;
    // A total too wide for its box: the amounts themselves.
    return worklist_amount(areas().get(worklist_alias));
}

namespace {

// Whether a common folder holds both tables a publishing writes, each
// missing one reported.
bool has_publish_tables(const std::string& stored, PublishReport& report) {
    bool present = true;
    for (std::string_view name : {"sfdbf4a", "sfdbf22"})
        if (!table_exists(stored, name)) {
            report_missing(report, stored, name);
            present = false;
        }
    return present;
}

}  // namespace

ClosingPlan CostSheetRun::plan_closing() {
    ClosingPlan p;
    p.day = sheet_.ymd1;
    p.code = sheet_.id2;
    p.basedata = sheet_.basedata;
    p.workdata = sheet_.workdata;
    p.caption = sheet_.caption;
    p.ledger = comndata;
    p.mode = core::text_of(core::g().tymd(2));
    p.rows = sheet_.list_order == 4 ? line_cost_rows(sheet_) : working_cost_rows();
    if (areas().find("sfdbf4a") != nullptr) p.total = total_amount();

    // The day-report folder; the order folder unless it is that one or the
    // work folder; the upper ledger unless it is the stock folder.
    std::string dayrep_folder;
    if (const auto folder = resolve(datastore::CommonKind::dayrep, sheet_.id2, published_);
        folder && !datastore::same_folder(folder->stored, sheet_.workdata)) {
        dayrep_folder = folder->stored;
        if (has_publish_tables(folder->stored, published_)) p.dayrep = folder->stored;
    }
    if (const auto folder = resolve(datastore::CommonKind::order, sheet_.id2, published_);
        folder && !datastore::same_folder(folder->stored, sheet_.workdata) &&
        (dayrep_folder.empty() || !datastore::same_folder(folder->stored, dayrep_folder)) &&
        has_publish_tables(folder->stored, published_)) {
        p.order = folder->stored;
        p.order_day = order_date(sheet_.ymd1, sheet_.id2);
    }
    std::optional<std::string> upper;
    try {
        upper = upper_ledger_folder(sheet_.id2.substr(0, 4));
    } catch (const datastore::RefusedName& e) {
        report_missing(published_, xbase::to_cp949(e.name()), "");
    }
    if (upper && !datastore::same_folder(*upper, comndata)) {
        bool present = true;
        for (std::string_view name : {"sfdbf4", "sfdbf41"})
            if (!table_exists(*upper, name)) {
                report_missing(published_, *upper, name);
                present = false;
            }
        if (present) p.upper = *upper;
    }
    return p;
}

Unload CostSheetRun::close(std::optional<QPoint> position) {
    auto& g = core::g();
    published_ = {};
    // The position and the registry are dealt with whatever the publishing
    // met, so that a failed closing never leaves "me12" open.
    auto finish = [&] {
        if (position)
            datastore::store_window_position(costsheet_form, {position->x(), position->y()});
        Unload out;
        const RollMode mode = current_roll_mode();
        if (mode == RollMode::beforedate || mode == RollMode::nextdate) {
            out.reopen = true;
            out.caption = core::text_of(g.tymd(3));
            out.menu_code = core::text_of(g.tymd(4));
            g.tymd(2) = std::string();
            g.tymd(3) = std::string();
            g.tymd(4) = std::string();
        } else {
            core::olist_mark(costsheet_olist, 0);
        }
        return out;
    };
    if (!combined()) {
        try {
            const ClosingPlan plan = plan_closing();
            // Recorded before the first write: a closing cut short is
            // finished at the next login.
            core::JournalEntry entry(closing_record(plan));
            apply_closing(plan, published_.written);
            if (!plan.order.empty()) published_.order_date = plan.order_day;
            entry.finish();
        } catch (...) {
            g.tymd(2) = std::string();
            finish();
            throw;
        }
    }
    return finish();
}

}  // namespace planning
