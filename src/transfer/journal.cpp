/*
 * Holds the screen state of the journal transfer and takes a run from its defaults to its closing
 * status. load() copies the folders out of the global state and opens the program tables, then
 * init2() sets the two dates. The period goes out to the chooser and comes back through ymda and
 * ymdb. run() writes the manifest first and then calls the export steps, whose drive access goes
 * through guarded(). A cancelled retry there ends the run with RunStopped, which lists the
 * expected names not yet marked as written. init3() reads a manifest back into the same controls.
 */
#include "transfer/journal.h"

#include <algorithm>
#include <filesystem>

#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/windows.h"
#include "launcher/menulist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "transfer/medium.h"
#include "transfer/windows_back.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/table_replace.h"
#include "xbase/workareas.h"

namespace transfer {

namespace {

using xbase::K;

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

// Characters other than digits are skipped, not rejected: "2 03" gives 203, and an empty text
// gives 0.
int number(std::string_view digits) {
    int n = 0;
    for (char c : digits)
        if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
}

}  // namespace

// A key shorter than eight bytes gives an empty text. The year, month and day come first at fixed
// width, so two display texts compare in date order, which run() relies on.
std::string display_date(std::string_view key) {
    if (key.size() < 8) return {};
    std::string out = std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2)) + "." +
                      std::string(key.substr(6, 2)) + ".";
    const auto w =
        core::week_of(number(key.substr(0, 4)), number(key.substr(4, 2)), number(key.substr(6, 2)));
    // When week_of() has no result for the date, lymdc3() is still called, with 0.
    const int weekday = w ? w->digits[1] - '0' : 0;
    return out + core::ymdc().lymdc3(weekday);
}

// A start past the end of the text gives an empty part, where a plain substr would throw. A short
// text therefore gives a short key, and an empty one an empty key.
std::string key_of_display(std::string_view d) {
    auto part = [&](std::size_t at, std::size_t n) {
        return at < d.size() ? std::string(d.substr(at, n)) : std::string();
    };
    return part(0, 4) + part(5, 2) + part(8, 2);
}

// Decides what guarded() does with an xbase error: these codes bring the drive message, any other
// is thrown on to the caller.
bool is_disk_error(int n) {
    return n == 1002 || n == 1102 || n == 1734 || n == xbase::errc::file_missing ||
           n == xbase::errc::file_create;
}

JournalTransfer::JournalTransfer() {
    check.fill(false);
    check(1) = true;
    check(2) = true;
}

fs::path JournalTransfer::temp() const {
    return platform::join_checked(platform::program_folder(), "temp");
}

fs::path JournalTransfer::drive_root() const {
    if (optiongroup2 == 1) return platform::drive_folder('A');
    if (optiongroup2 == 2) return platform::drive_folder('B');
    return temp();
}

// Takes UTF-8 and stores CP949, so text that is CP949 already is assigned to label2 directly, as
// init3() does.
void JournalTransfer::status(std::string_view utf8) {
    label2 = xbase::to_cp949(utf8);
    if (progress) progress();
}

// Out-of-range widths are clamped, so 400 becomes 350. An unchanged width returns before progress
// is called, which keeps the calls made for every row cheap.
void JournalTransfer::bar(int width) {
    width = std::clamp(width, 0, bar_width);
    if (width == label4) return;
    label4 = width;
    if (progress) progress();
}

std::string JournalTransfer::caption() const {
    const auto& g = core::g();
    std::string c = K("자료이동--");
    for (int i = 1; i <= 5; ++i) {
        if (i > 1) c += ".";
        c += trimmed(g.ldata(i));
    }
    return c;
}

void JournalTransfer::load(bool clean) {
    auto& g = core::g();
    basedata = g.ldir(1);
    workdata = g.ldir(2);
    recipe = trimmed(g.ldir(3));
    comndata = g.ldir(2);
    id2 = g.ldata(7);
    if (const auto& cleanup = core::windows().cleanup; clean && cleanup) cleanup();
    // This has to come before the two tables are opened, or it would close them again. tlconfig()
    // later fetches lconfig from these work areas by name.
    xbase::WorkAreas::global().close_all();
    launcher::open_program_table("lconfig", "lc");
    launcher::open_program_table("ldefine", "ldefine");
    label4 = 0;
    init2();
}

void JournalTransfer::init2() {
    core::ymdc().lymdc1();
    // An lymd entry can be a number or a text. The cast to an integer matters, since to_string on
    // a double would give "20030504.000000" and spoil the key.
    auto key = [](const core::Value& v) {
        if (std::holds_alternative<double>(v))
            return std::to_string(static_cast<long long>(std::get<double>(v)));
        return core::text_of(v);
    };
    text1 = display_date(key(core::g().lymd(1)));
    text2 = display_date(key(core::g().lymd(7)));
    status("자료 이동용 FDD를 만듭니다.");
}

bool JournalTransfer::open_chooser(bool from_text1) {
    if (!core::screen_registered(core::screen::llist)) return false;
    auto& g = core::g();
    const std::string c = caption();
    g.tdata(1) = 1.0;
    g.tdata(3) = K("범위선택--자료이동--") + (c.size() > 9 ? c.substr(9) : std::string());
    g.tdata(7) = g.ldata(7);
    if (from_text1) g.tdata(2) = std::string();
    g.ymda = key_of_display(text1);
    g.ymdb = key_of_display(text2);
    // The month and day are taken only when the key is long enough to hold them whole, so an
    // unfinished date leaves them empty.
    g.ymd(1) = g.ymda.substr(0, 4);
    g.ymd(2) = g.ymda.size() >= 6 ? g.ymda.substr(4, 2) : "";
    g.ymd(3) = g.ymda.size() >= 8 ? g.ymda.substr(6, 2) : "";
    // Set before the screen opens, so that a focus event that follows finds the request pending in
    // period_focus().
    id = 1;
    core::open_screen(core::screen::llist);
    return true;
}

void JournalTransfer::period_focus() {
    if (id != 1) return;
    // Cleared before anything else, so one visit to the chooser is taken over once and later focus
    // events leave the dates alone. A blank ymda also keeps the old texts.
    id = 0;
    const auto& g = core::g();
    if (xbase::trim(g.ymda).empty()) return;
    text1 = display_date(g.ymda);
    text2 = display_date(g.ymdb);
}

void JournalTransfer::set_check2(bool on) { check(2) = on; }

// A package holds all kinds, so ticking Check11 ticks Check2 too; clearing it leaves Check2 as it
// is. While exporting, the && stops before init3() and no medium is read.
bool JournalTransfer::set_check11(bool on) {
    check(11) = on;
    if (on) check(2) = true;
    return optiongroup1 == 2 && init3();
}

void JournalTransfer::mark_written(std::string_view name) {
    written_.insert(xbase::ascii_lower(name));
}

std::string JournalTransfer::disk_message() const {
    if (optiongroup2 == 1) return "A: 드라이브를 확인하여 주십시오.";
    if (optiongroup2 == 2) return "B: 드라이브를 확인하여 주십시오.";
    return "C: 드라이브를 확인하여 주십시오.";
}

// Since op is repeated from its beginning, it must cope with what a failed attempt left behind.
// The manifest copy stands inside the same try, so a failure there brings the drive message again.
void JournalTransfer::guarded(const std::function<void()>& op) {
    bool again = false;
    for (;;) {
        try {
            // The manifest goes again while its staged copy is there: a
            // drive changed in between gets it first.
            if (again && drive_medium()) {
                const fs::path staged = xbase::find_nocase(temp(), "tlconfig.dbf");
                if (fs::exists(staged)) {
                    xbase::copy_table_pair(staged, drive_root() / "lconfiga.dbf");
                    mark_written("lconfiga.dbf");
                }
            }
            op();
            return;
        } catch (const xbase::Error& e) {
            if (!is_disk_error(e.code())) throw;
        } catch (const fs::filesystem_error&) {
        }
        const auto answer = platform::message_box(
            disk_message(), "morva95", platform::Buttons::ok_cancel, platform::Icon::exclamation);
        if (answer != platform::Answer::ok) {
            // The list is the expected names less the written ones, both in lower case. With
            // sfdbf1.dbf and sfdbf2.dbf expected and only the first written, sfdbf2.dbf is
            // reported.
            RunStopped stop;
            for (const auto& name : expected_)
                if (!written_.count(xbase::ascii_lower(name))) stop.missing.push_back(name);
            throw stop;
        }
        again = true;
    }
}

void JournalTransfer::run() {
    if (!can_run()) return;
    // Comparing the texts is enough because the year leads: "2003.05.10." sorts after
    // "2003.05.04.", so the two are exchanged.
    if (text1 > text2) std::swap(text1, text2);
    auto& g = core::g();
    g.ymda = key_of_display(text1);
    g.ymdb = key_of_display(text2);
    comment = platform::program_folder().string();
    staged_.clear();
    written_.clear();
    expected_ = medium_files();
    fs::create_directories(temp());
    try {
        tlconfig();
        if (check(2)) {
            // The order matters: check41() extends the foodstuff copy that check31() leaves in
            // temp\.
            const std::pair<int, void (JournalTransfer::*)()> steps[] = {
                {50, &JournalTransfer::check31},  {100, &JournalTransfer::check41},
                {150, &JournalTransfer::check51}, {200, &JournalTransfer::check61},
                {250, &JournalTransfer::check71}, {300, &JournalTransfer::check81},
                {350, &JournalTransfer::check101}};
            for (const auto& [width, step] : steps) {
                bar(width);
                (this->*step)();
            }
            bar(100);
            if (check(11)) package_export();
            bar(300);
        } else {
            const std::pair<int, void (JournalTransfer::*)()> kinds[] = {
                {3, &JournalTransfer::check31}, {4, &JournalTransfer::check41},
                {5, &JournalTransfer::check51}, {6, &JournalTransfer::check61},
                {7, &JournalTransfer::check71}, {8, &JournalTransfer::check81}};
            for (const auto& [box, step] : kinds)
                if (check(static_cast<std::size_t>(box))) {
                    (this->*step)();
                    // Only the first ticked kind is exported; medium_files() stops at the first
                    // one in the same way.
                    break;
                }
        }
    } catch (const RunStopped& stop) {
        if (stop.told) {
            bar(0);
            return;
        }
        std::string names;
        for (const auto& n : stop.missing) names += (names.empty() ? "" : ", ") + n;
        status("자료이동을 중단하였습니다.");
        platform::message_box("자료이동을 중단하였습니다.\n매체에 없는 자료: " + names, "morva95",
                              platform::Buttons::ok, platform::Icon::exclamation);
    }
    bar(0);
}

bool JournalTransfer::init3() {
    comment = platform::program_folder().string();
    text1.clear();
    text2.clear();
    label2.clear();
    if (progress) progress();
    fs::path manifest;
    if (check(11)) {
        bar(100);
        const bool read = package_import();
        bar(0);
        if (!read) return false;
        // The package was unpacked into temp\, so the drive choice moves to C:, the setting that
        // reads from there.
        optiongroup2 = 3;
        manifest = xbase::find_nocase(temp(), "tlconfig.dbf");
    } else {
        manifest = on_drive() ? xbase::find_nocase(drive_root(), "lconfiga.dbf")
                              : xbase::find_nocase(temp(), "tlconfig.dbf");
        if (!fs::exists(manifest)) {
            static const char* letters[] = {"A", "B", "C"};
            status(std::string(letters[optiongroup2 - 1]) +
                   " 드라이브에서 자료를 찾지 못하였습니다.");
            return false;
        }
    }
    const ManifestRead read = read_manifest(manifest);
    core::g().tdata(7) = read.sender;
    // Without a period row both texts stay empty, as they were cleared above.
    if (read.period) {
        text1 = read.period->first;
        text2 = read.period->second;
    }
    label2 = read.folders + K("으로 부터 자료를 붙여 넣습니다.");
    if (progress) progress();
    return true;
}

void JournalTransfer::notice_done() { status("[진행] 버튼을 누르세요."); }

void JournalTransfer::close() {
    const auto& w = core::windows();
    if (sfdtin3) {
        if (w.run_setup) w.run_setup(2);
    } else {
        // What the cleanup at load released comes back, not shown.
        bring_back_windows(LoginForm::replaced);
    }
    core::olist_mark("sf32", 0);
}

}  // namespace transfer
