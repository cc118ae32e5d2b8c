#include "shell/morva95.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QSessionManager>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/help.h"
#include "core/utility.h"
#include "datastore/setup_damaged.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "shell/begin_menu.h"
#include "shell/folder_lock.h"
#include "shell/loginpicture.h"
#include "shell/maintenance_menu.h"
#include "shell/service.h"
#include "shell/splash.h"
#include "shell/toolbar1.h"
#include "shell/windows.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace shell {

using xbase::K;

namespace {

bool present(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    return fs::exists(xbase::find_nocase(folder, name), ec);
}

bool is_folder(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    return fs::is_directory(xbase::find_nocase(folder, name), ec);
}

void remove_quietly(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    fs::remove(xbase::find_nocase(folder, name), ec);
}

bool same_time(const fs::path& a, const fs::path& b) {
    std::error_code ea, eb;
    const auto ta = fs::last_write_time(a, ea);
    const auto tb = fs::last_write_time(b, eb);
    return !ea && !eb && ta == tb;
}

// Messages of the xbase layer may carry host paths (UTF-8) or stored text.
std::string readable(std::string_view message) {
    const QByteArray bytes(message.data(), static_cast<qsizetype>(message.size()));
    const QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter)) return std::string(message);
    return xbase::from_cp949(message);
}

// Copies every pair source -> target or none: each goes to a temporary name
// beside its target first, and only when all copies are whole are they
// renamed over the targets, so a failure leaves the earlier copy whole.
bool copy_together(const std::vector<std::pair<fs::path, fs::path>>& files) {
    std::vector<fs::path> temporary;
    auto drop = [&] {
        std::error_code ec;
        for (const auto& t : temporary) fs::remove(t, ec);
    };
    for (const auto& [from, to] : files) {
        std::error_code ec;
        if (!fs::is_regular_file(from, ec)) {
            drop();
            return false;
        }
        fs::path tmp = to;
        tmp += ".tmp";
        temporary.push_back(tmp);
        if (!fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec)) {
            drop();
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        fs::rename(temporary[i], files[i].second, ec);
        if (ec) {
            drop();
            return false;
        }
    }
    return true;
}

bool is_damage(int number) {
    return number == xbase::errc::damaged || number == xbase::errc::not_a_table;
}

// A text of the system's own in the running language, as UTF-8: from
// ldefine when it is open (the row is added on first use), else the
// default of the language, so that a start that cannot read ldefine still
// speaks the user's language.
std::string system_text(std::string_view screen, std::string_view keyword, std::string_view english,
                        const char* korean) {
    const std::string& language = core::g().clanguage;
    if (xbase::WorkAreas::global().find("ldefine"))
        return xbase::from_cp949(core::changedefine(screen, keyword, english, K(korean), language));
    return language.starts_with("english") ? std::string(english) : std::string(korean);
}

// Whether the table still fails to open as the start opens it, or is
// missing where it was set aside and not made anew.
bool still_damaged(const fs::path& folder, const std::string& table, std::string_view tag) {
    try {
        auto t = xbase::Table::open(xbase::find_nocase(folder, table), xbase::OpenMode::shared);
        if (!tag.empty()) t->set_order(tag);
        return false;
    } catch (const xbase::Error& e) {
        return is_damage(e.code()) || e.code() == xbase::errc::file_missing;
    }
}

// The start given up after its reasons were shown: raised past the error
// handler, which would only show them again.
class StartAbandoned : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool& handler_installed() {
    static bool installed = false;
    return installed;
}

bool& loop_end_requested() {
    static bool requested = false;
    return requested;
}

}  // namespace

StartAction file_decision(const fs::path& folder) {
    if (present(folder, "lconfigb.dbf")) return StartAction::restore;
    if (present(folder, "lconfiga.dbf")) return StartAction::repair;
    for (const char* name :
         {"lconfig.dbf", "ldefine.dbf", "olist.dbf", "lconfig.cdx", "ldefine.cdx"})
        if (!present(folder, name)) return StartAction::repair;
    if (!is_folder(folder, "tempx")) return StartAction::repair;
    return StartAction::open;
}

bool restore_spare_copies(const fs::path& folder) {
    const fs::path bitmaps = xbase::find_nocase(folder, "bitmaps");
    bool whole = true;
    for (const char* name : {"lconfig.dbf", "ldefine.dbf", "morva.ini"}) {
        const fs::path copy = xbase::find_nocase(bitmaps, name);
        std::error_code ec;
        if (!fs::is_regular_file(copy, ec)) continue;  // no copy: done at once
        const std::string_view file(name);
        if (file.ends_with(".dbf"))
            xbase::WorkAreas::global().close(file.substr(0, file.size() - 4));
        const fs::path target = xbase::find_nocase(folder, name);
        if (!copy_together({{copy, target}})) {
            whole = false;
            continue;
        }
        fs::last_write_time(target, fs::last_write_time(copy, ec), ec);
        // The file must carry the copy's time before the set-up reads it; a
        // network share may show it late. Checked once a second, for a while.
        int waited = 0;
        while (!(fs::exists(target, ec) && same_time(target, copy)) && waited < 10) {
            QThread::sleep(1);
            if (QCoreApplication::instance()) QCoreApplication::processEvents();
            ++waited;
        }
        if (!same_time(target, copy)) whole = false;
    }
    return whole;
}

// --- the event loop and the shutdown handler ---

void end_event_loop() {
    loop_end_requested() = true;
    // exit, not quit: quitting would first ask every window to close.
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void run_event_loop() {
    if (loop_end_requested()) return;
    QApplication::exec();
}

void reset_event_loop() { loop_end_requested() = false; }

void install_shutdown_handler() { handler_installed() = true; }
void remove_shutdown_handler() { handler_installed() = false; }
bool shutdown_handler_installed() { return handler_installed(); }

void onshutdown() {
    auto& gl = core::g();
    if (!gl.oapp) {
        // The run is over already: nothing to ask.
        restore_system_menu();
        remove_shutdown_handler();
        end_event_loop();
        return;
    }
    if (!gl.lcontinue) return;
    const std::string text =
        core::changedefine("shutdown", "mess1", "This programe will be shutdown.",
                           K("프로그램을 종료합니다."), gl.clanguage);
    const auto answer =
        platform::message_box(xbase::from_cp949(text), "morva", platform::Buttons::ok_cancel,
                              platform::Icon::question, platform::Answer::cancel);
    if (answer == platform::Answer::ok) gl.lcontinue = false;
    restore_system_menu();
    remove_shutdown_handler();
    end_event_loop();
}

// --- the application object ---

template <class F>
void morva95::guarded(const char* operation, int line, F&& step) {
    try {
        step();
    } catch (const xbase::Error& e) {
        if (Error(e.code(), operation, line, e.what()) == ErrorAction::reported) throw;
    } catch (const fs::filesystem_error& e) {
        // The file system's own failures are read or write errors of a file.
        if (Error(xbase::errc::file_io, operation, line, e.what()) == ErrorAction::reported) throw;
    }
}

morva95::morva95() {
    core::g().oapp = this;
    try {
        Init();
    } catch (...) {
        // No object comes of a failed Init: nothing may reach it any more.
        core::g().oapp = nullptr;
        throw;
    }
}

morva95::~morva95() {
    Destroy();
    if (core::g().oapp == this) core::g().oapp = nullptr;
}

void morva95::Destroy() {}

void morva95::set() {
    // Deleted rows hidden; the rest of the environment (shared opens, prefix
    // seeks, dates as texts with points) is how the table layer and the
    // screens work throughout.
    xbase::set_deleted_hidden(true);
    install_shutdown_handler();
    static QGuiApplication* connected = nullptr;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app && app != connected) {
        connected = app;
        // The session ending: the same question as closing the main window.
        QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) {
            if (shutdown_handler_installed()) onshutdown();
        });
    }
}

fs::path morva95::help_file() const { return core::help_file(); }

void morva95::Init() {
    set();
    // A second copy: the first one holds the folder's lock for its whole
    // run, so taking it fails with 1705. Taken before the probe, it closes
    // the gap between the probe and the shared open of olist that two
    // copies started together could both pass.
    guarded("Init", __LINE__,
            [this] { folder_lock_ = FolderLock::acquire(platform::program_folder()); });
    // A program of another kind may hold olist too: the exclusive open
    // then fails with 1705 as well.
    if (folder_lock_)
        guarded("Init", __LINE__, [] {
            const fs::path folder = platform::program_folder();
            if (!present(folder, "olist.dbf")) return;
            auto probe = xbase::Table::open(xbase::find_nocase(folder, "olist.dbf"),
                                            xbase::OpenMode::exclusive);
            probe.reset();
        });
    if (windows().install_begin_menu) windows().install_begin_menu();
}

void morva95::run_setup(int mode) {
    if (windows().run_setup) windows().run_setup(mode);
}

// The help package is fetched and unpacked by the program itself; nothing
// downloaded is run.
bool morva95::offer_help_download() { return download_help(); }

void morva95::repair_damaged(const std::string& table, int number, int line,
                             const std::string& message) {
    const fs::path folder = platform::program_folder();
    // olist.dbf goes first: should this start end before the repair is
    // through, the next one repairs.
    Error(number, "do", line, message);
    // Closed before anything is said: the texts must not be written into a
    // damaged ldefine.
    xbase::WorkAreas::global().close_all();
    const std::string damaged =
        system_text("morva95", "damaged1", "This table is damaged. It is repaired now.",
                    "이 테이블이 손상되었습니다. 지금 복구합니다.");
    const std::string failed = system_text(
        "morva95", "damaged2", "This table is damaged and the repair could not mend it.",
        "이 테이블이 손상되어 복구하지 못했습니다.");
    const std::string tag = table == "lconfig.dbf" ? "lc" : table == "ldefine.dbf" ? "ldefine" : "";
    auto say_not_mended = [&] {
        platform::message_box(table + "\n" + failed, "morva95", platform::Buttons::ok,
                              platform::Icon::stop);
    };
    const fs::path dbf = xbase::find_nocase(folder, table);
    if (table != "olist.dbf" && !datastore::table_reads_whole(dbf)) {
        // A reindex cannot mend rows: the damaged files are kept under a
        // name that says so and the set-up makes the table anew.
        const std::string name = fs::path(table).stem().string();
        fs::path aside;
        try {
            aside = datastore::set_table_aside(folder, name, std::time(nullptr));
        } catch (const fs::filesystem_error& e) {
            say_not_mended();
            throw StartAbandoned(table + " could not be set aside: " + e.what());
        }
        platform::message_box(
            table + "\n" +
                system_text("morva95", "damaged3",
                            "This table is damaged: it is made anew now. The damaged table is "
                            "kept as:",
                            "이 테이블이 손상되어 새로 만듭니다. 손상된 테이블은 다음 이름으로 "
                            "보관합니다.") +
                "\n" + aside.string() + "\n" +
                system_text("morva95", "damaged4",
                            "A backup can be restored from the maintenance menu: 자료정리 → "
                            "정리,백업 → 백업,복구 → 복구재생.",
                            "백업해 둔 자료는 자료정리 → 정리,백업 → 백업,복구 → 복구재생 에서 되살릴 수 "
                            "있습니다."),
            "morva95", platform::Buttons::ok, platform::Icon::exclamation);
    } else {
        platform::message_box(table + "\n" + damaged, "morva95", platform::Buttons::ok,
                              platform::Icon::exclamation);
    }
    // The repair the next start would run, run now; it shows the login form.
    try {
        run_setup(2);
    } catch (const std::exception&) {
        // The run has reported what stopped it. A table it could not mend
        // is said as such, and the start ends: without it nothing can go
        // on, and the next start tries the repair again.
        if (!still_damaged(folder, table, tag)) throw;
        say_not_mended();
        throw StartAbandoned(table + " could not be repaired");
    }
    if (still_damaged(folder, table, tag)) say_not_mended();
}

void morva95::start_decision() {
    const fs::path folder = platform::program_folder();
    if (finish_cut_restore()) {
        run_setup(1);
        return;
    }
    switch (file_decision(folder)) {
        case StartAction::restore:
            // A copy that failed keeps the marker, so that the next start
            // tries the restore again.
            if (restore_spare_copies(folder)) remove_quietly(folder, "lconfigb.dbf");
            run_setup(1);
            return;
        case StartAction::repair:
            run_setup(2);
            return;
        case StartAction::open:
            break;
    }
    auto& areas = xbase::WorkAreas::global();
    const char* opening = "lconfig.dbf";
    xbase::Table* olist = nullptr;
    // Rows written over open without a word: each table is read whole
    // before anything reads or writes it.
    auto whole = [&](const char* table) {
        if (!datastore::table_reads_whole(xbase::find_nocase(folder, table)))
            throw xbase::Error(xbase::errc::damaged, std::string(table) + ": rows are damaged");
    };
    try {
        xbase::Table& lconfig =
            areas.use(folder, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        whole(opening);
        core::g().clanguage = "local";
        if (lconfig.seek("z@language") && lconfig.str("modelid").starts_with("english"))
            core::g().clanguage = "english";
        opening = "ldefine.dbf";
        areas.use(folder, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        whole(opening);
        core::use_language_captions();
        opening = "olist.dbf";
        olist = &areas.use(folder, "olist");
    } catch (const xbase::Error& e) {
        if (!is_damage(e.code())) throw;
        repair_damaged(opening, e.code(), __LINE__, e.what());
        return;
    }
    // Any row, deleted ones too: the last run did not end cleanly.
    if (olist->record_count() > 0) {
        run_setup(2);
        return;
    }
    if (!fs::exists(help_file())) offer_help_download();
    if (windows().create_login) windows().create_login();
}

toolbar1* morva95::olnatool() const { return shell::olnatool(); }

void morva95::do_() {
    auto& gl = core::g();
    if (!gl.lcontinue) {
        remove_shutdown_handler();
        restore_system_menu();
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        introform::open(platform::program_folder());
    guarded("do", __LINE__, [this] { start_decision(); });
    if (!gl.lcontinue) {
        cleanup();
        remove_shutdown_handler();
        restore_system_menu();
        return;
    }
    if (windows().create_popup) windows().create_popup();
    if (windows().create_contacts) windows().create_contacts();
    if (windows().main_window) install_toolbar(windows().main_window());
    // olist stays open for the whole run: it is what a second copy's probe
    // runs into.
    guarded("do", __LINE__, [] {
        if (present(platform::program_folder(), "olist.dbf")) {
            auto& areas = xbase::WorkAreas::global();
            if (!areas.used("olist")) areas.use(platform::program_folder(), "olist");
        }
    });
    run_event_loop();
    const bool clean = cleanup();
    if (clean && gl.lcontinue) cleanup2();
    remove_shutdown_handler();
}

bool morva95::cleanup() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const auto type = w->windowType();
            if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) continue;
            if (qobject_cast<QMainWindow*>(w) || qobject_cast<QMenu*>(w)) continue;
            if (w->property("morva_released").toBool()) continue;
            if (!w->close()) return false;
            w->setProperty("morva_released", true);
            auto& gl = core::g();
            if (gl.llogin && static_cast<QWidget*>(gl.llogin) == w) gl.llogin = nullptr;
            w->deleteLater();
        }
    }
    // Closing writes what is still held in memory: a failure (a full disk)
    // is reported, and the tables are closed all the same.
    guarded("cleanup", __LINE__, [] { xbase::WorkAreas::global().close_all(); });
    guarded("cleanup", __LINE__, [] {
        const fs::path folder = platform::program_folder();
        if (!present(folder, "olist.dbf")) return;
        auto olist =
            xbase::Table::open(xbase::find_nocase(folder, "olist.dbf"), xbase::OpenMode::exclusive);
        olist->zap();
    });
    return true;
}

void morva95::cleanup2() {
    const fs::path program = platform::program_folder();
    auto& gl = core::g();
    auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (const xbase::Error& e) {
            Error(e.code(), "cleanup2", __LINE__, e.what());
        } catch (const std::exception&) {
            // A failed safety copy is skipped like any other.
        }
    };
    auto folder_of = [&](const char* name) {
        const fs::path f = platform::join_checked(program, name);
        fs::create_directories(f);
        return f;
    };
    attempt([&] {
        const fs::path bitmaps = folder_of("bitmaps");
        for (const char* name : {"lconfig.dbf", "ldefine.dbf", "morva.ini"})
            copy_together({{xbase::find_nocase(program, name), bitmaps / name}});
    });
    const fs::path base = platform::host_path(gl.ldir(1));
    const std::string recipe(xbase::rtrim(gl.ldir(3)));
    const std::string standard(xbase::rtrim(gl.ldir(5)));
    // Every copy takes the table's memo file when it has one; the tables
    // that always have one are copied only with it.
    auto table = [&](const std::string& stem, bool memo_required) {
        attempt([&] {
            const fs::path tbackup = folder_of("tbackup");
            const fs::path memo_file = platform::join_checked(base, stem + ".fpt");
            const fs::path memo_copy = platform::join_checked(tbackup, stem + ".fpt");
            const bool memo = memo_required || fs::is_regular_file(memo_file);
            std::vector<std::pair<fs::path, fs::path>> files;
            files.emplace_back(platform::join_checked(base, stem + ".dbf"),
                               platform::join_checked(tbackup, stem + ".dbf"));
            if (memo) files.emplace_back(memo_file, memo_copy);
            // A memo file of an earlier copy must not pass for this one's.
            if (copy_together(files) && !memo) fs::remove(memo_copy);
        });
    };
    table("huncstmr", true);
    table(recipe + "3", true);
    table(recipe + "5", true);
    table(recipe + "9", true);
    table("sf" + standard + "4a", false);
    table("sf" + standard + "5a", false);
    restore_system_menu();
    remove_shutdown_handler();
}

ErrorAction morva95::Error(int number, std::string_view operation, int line,
                           std::string_view message) {
    if (operation == "cleanup2") return ErrorAction::ignored;
    if (number == 1429 || number == xbase::errc::numeric_overflow) return ErrorAction::ignored;
    if (number == xbase::errc::file_in_use) {
        platform::message_box("Morva95 already run !", "Morva95", platform::Buttons::ok,
                              platform::Icon::stop);
        core::g().lcontinue = false;
        return ErrorAction::second_copy;
    }
    if (is_damage(number)) {
        // The damaged table stays as it is; the repair of the next start
        // deals with it.
        xbase::WorkAreas::global().close("olist");
        remove_quietly(platform::program_folder(), "olist.dbf");
        return ErrorAction::damaged;
    }
    const std::string place = std::string(operation) + "," + std::to_string(line);
    // The error dialog stays open with the report, the table and the support
    // panel. The box stands for the error raised again to the platform: it
    // holds a run that ends here until the report has been read.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        show_service(place, number, readable(message));
    platform::message_box(place + "\n" + std::to_string(number) + "\n" + readable(message),
                          error_caption, platform::Buttons::ok, platform::Icon::stop);
    return ErrorAction::reported;
}

}  // namespace shell
