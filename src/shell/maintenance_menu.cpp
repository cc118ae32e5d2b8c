#include "shell/maintenance_menu.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <system_error>

#include "core/help.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "shell/begin_menu.h"
#include "shell/login.h"
#include "shell/loginpicture.h"
#include "shell/morva95.h"
#include "shell/service.h"
#include "shell/toolbar1.h"
#include "shell/update_notice.h"
#include "shell/windows.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace shell {

namespace {

using datastore::BackupKind;
namespace fs = std::filesystem;

constexpr const char* title = "morva95";

std::string U(const std::string& cp949) { return xbase::from_cp949(cp949); }

bool logged_in() { return !xbase::trim(core::g().ldata(6)).empty(); }

void call(const std::function<void()>& f) {
    if (f) f();
}

// Everything closed through the application object; false when a screen
// refused, or when there is nothing that could close them.
bool clean_up() {
    if (windows().cleanup) return windows().cleanup();
    return core::g().oapp != nullptr && core::g().oapp->cleanup();
}

// The login form goes with the clean-up: its update-notice state waits in
// menua for the form that comes after it.
void keep_notice_state() {
    if (core::g().llogin) core::g().menua = core::g().llogin->timer_comment();
}

// What the cleanup released comes back: the pop-up, the contacts window and
// a new login form with the state kept in menua, not shown, so that the
// user goes on in the login in force.
void bring_back_windows() {
    const Windows& w = windows();
    call(w.create_popup);
    call(w.create_contacts);
    call(w.replace_login);
    if (w.set_login_notice) w.set_login_notice(core::g().menua);
}

bool confirmed(const std::string& text) {
    return platform::message_box(text, title, platform::Buttons::ok_cancel,
                                 platform::Icon::question,
                                 platform::Answer::cancel) == platform::Answer::ok;
}

void say(const std::string& text, platform::Icon icon = platform::Icon::none) {
    platform::message_box(text, title, platform::Buttons::ok, icon);
}

// One failed file of a copy as the message lists it.
std::string failure_line(const datastore::CopyFailure& f) {
    const std::string name = fs::path(f.file).filename().string();
    switch (f.number) {
        case xbase::errc::file_in_use:
            return name + ": 다른 작업장에서 사용 중입니다.";
        case xbase::errc::memo_missing:
            return name + ": 백업에 메모 파일이 없습니다.";
        default:
            return std::to_string(f.number) + ": " + f.message;
    }
}

// The result of the copies: the message of success for 3 seconds, or every
// file that failed with its error number and message.
void say_result(const datastore::CopyReport& report, const char* done, const char* failed,
                const std::string& root) {
    if (report.ok()) {
        platform::message_box(std::string(done) + "\n" + U(datastore::backup_folder_text(root)),
                              title, platform::Buttons::ok, platform::Icon::none, std::nullopt,
                              std::chrono::milliseconds(3000));
        return;
    }
    std::string text = failed;
    constexpr std::size_t shown = 10;
    for (std::size_t i = 0; i < report.failed.size() && i < shown; ++i)
        text += "\n" + failure_line(report.failed[i]);
    if (report.failed.size() > shown)
        text += "\n... (" + std::to_string(report.failed.size() - shown) + ")";
    say(text, platform::Icon::stop);
}

// The backup folders of the configured root; a root that would leave the
// data tree is said and refused.
std::optional<datastore::BackupFolders> folders_of(const std::string& root) {
    try {
        return datastore::backup_folders(root);
    } catch (const xbase::Error& e) {
        if (e.code() != xbase::errc::invalid_argument) throw;
        say(refused_folder_text(root), platform::Icon::stop);
        return std::nullopt;
    }
}

std::string backup_question(BackupKind kind, const std::string& path) {
    switch (kind) {
        case BackupKind::everything:
            return "기초자료와 작업중인:[" + U(path) + "]의 자료를 BackUp(별도보관) 할까요?";
        case BackupKind::base_data:
            return "기초자료의 Data를 BackUp(별도보관) 할까요?";
        case BackupKind::work_folder:
            break;
    }
    return "작업경로:[" + U(path) + "]의 자료를 BackUp(별도보관) 할까요?";
}

std::string restore_warning(BackupKind kind, const std::string& path) {
    switch (kind) {
        case BackupKind::everything:
            return "기초자료와 작업중인:[" + U(path) + "]의 자료가 없어집니다!!!\n계속 할까요?";
        case BackupKind::base_data:
            return "사용중인 기초자료가 없어집니다!!!\n계속 할까요?";
        case BackupKind::work_folder:
            break;
    }
    return "작업중인:[" + U(path) + "]의 자료가 없어집니다!!!\n계속 할까요?";
}

std::string system_text(std::string_view screen, std::string_view keyword, std::string_view english,
                        const char* korean) {
    const std::string& language = core::g().clanguage;
    if (xbase::WorkAreas::global().find("ldefine"))
        return U(core::changedefine(screen, keyword, english, xbase::K(korean), language));
    return language.starts_with("english") ? std::string(english) : std::string(korean);
}

void say_no_site() {
    platform::message_box(
        system_text("update", "nohelpsite", "No web site is set for the help files.",
                    "도움말 파일을 받을 웹 사이트가 지정되어 있지 않습니다."),
        title, platform::Buttons::ok, platform::Icon::information);
}

// Fetches a package while the event loop goes on. Nothing when `abandon`
// said so first, or when the run ended meanwhile; the transfer is then
// cancelled.
std::optional<platform::NetResult> fetch_and_wait(const std::string& address,
                                                  const std::function<bool()>& abandon) {
    QEventLoop loop;
    std::optional<platform::NetResult> result;
    std::unique_ptr<platform::NetJob> job(
        fetch_package(address, nullptr, [&](const platform::NetResult& r) {
            result = r;
            loop.quit();
        }));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (abandon && abandon()) loop.quit();
    });
    poll.start(100);
    if (!result) loop.exec();
    return result;
}

// One download or help fetch at a time: the menu stays usable while it waits.
bool& fetching() {
    static bool busy = false;
    return busy;
}

struct FetchGuard {
    FetchGuard() { fetching() = true; }
    ~FetchGuard() { fetching() = false; }
};

}  // namespace

void menu_reindex() {
    keep_notice_state();
    if (!clean_up()) return;
    if (windows().run_setup) windows().run_setup(0);
}

void menu_backup(BackupKind kind) {
    const std::string path = datastore::backup_path_text();
    const std::string root = datastore::backup_root();
    const auto chosen = folders_of(root);
    if (!chosen) return;
    const datastore::BackupFolders& folders = *chosen;
    if (!confirmed(backup_question(kind, path))) return;
    keep_notice_state();
    if (!clean_up()) return;
    // Everything is closed now: the shared windows come back whatever the
    // copies come to, so that the user is never left without a login form.
    try {
        const datastore::CopyReport report = datastore::make_backup(kind, folders);
        say_result(report, "자료를 BackUp(별도보관) 하였습니다.",
                   "자료를 BackUp(별도보관) 하지 못한 파일이 있습니다.", root);
    } catch (...) {
        bring_back_windows();
        throw;
    }
    bring_back_windows();
}

void menu_restore(BackupKind kind) {
    const std::string path = datastore::backup_path_text();
    const std::string root = datastore::backup_root();
    const auto chosen = folders_of(root);
    if (!chosen) return;
    const datastore::BackupFolders& folders = *chosen;
    if (!datastore::backup_present(kind, folders)) {
        say("백업 자료가 없습니다.");
        return;
    }
    if (!confirmed(restore_warning(kind, path))) return;
    keep_notice_state();
    if (!clean_up()) return;
    // Also after a failure once files were replaced: what was restored must
    // not keep an old index, and the set-up brings back the login form. A
    // restore refused before it replaced anything leaves the data as it was
    // and the user where they were.
    auto rebuild = [] {
        if (windows().run_setup) windows().run_setup(1);
    };
    datastore::CopyReport report;
    try {
        report = datastore::restore_backup(kind, folders);
    } catch (...) {
        rebuild();
        throw;
    }
    if (report.refused) {
        say_result(report, "", "백업 자료를 복구하지 않았습니다. 사용중인 자료는 그대로입니다.",
                   root);
        bring_back_windows();
        return;
    }
    say_result(report, "자료를 복구,재생 하였습니다.",
               "자료를 복구하지 못한 파일이 있습니다. 색인을 다시 작성합니다.", root);
    rebuild();
}

bool finish_cut_restore() {
    const auto report = datastore::finish_restore(platform::program_folder());
    if (!report) return false;
    if (report->refused) {
        say(system_text(
                "morva95", "restore3",
                "The restore cut short last time had replaced nothing: the data is as it was.",
                "지난번에 끝나지 못한 복구,재생은 자료를 바꾸지 않았습니다. 사용중인 자료는 "
                "그대로입니다."),
            platform::Icon::information);
        return false;
    }
    if (report->ok()) {
        say(system_text("morva95", "restore1",
                        "The restore cut short last time has been completed.",
                        "지난번에 끝나지 못한 복구,재생을 마저 하였습니다."),
            platform::Icon::information);
        return true;
    }
    std::string text = system_text("morva95", "restore2",
                                   "The restore cut short last time could not be completed:",
                                   "지난번에 끝나지 못한 복구,재생을 마저 하지 못했습니다:");
    for (const auto& f : report->failed) text += "\n" + failure_line(f);
    say(text, platform::Icon::stop);
    return true;
}

bool download_help() {
    const std::string offer = system_text(
        "update", "mess2", "This programe is recommended to get HelpFiles.\nNow,Try to DownLoad?",
        "프로그램에 도움말 파일을 설치하시길 권장합니다.\n지금 다운로드 할까요?");
    if (platform::message_box(offer, title, platform::Buttons::ok_cancel, platform::Icon::question,
                              platform::Answer::cancel) != platform::Answer::ok)
        return false;
    const std::string address = help_package_address();
    if (address.empty()) {
        say_no_site();
        return false;
    }
    if (fetching()) return false;
    FetchGuard guard;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto result = fetch_and_wait(address, {});
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
    if (!result) return false;
    if (!result->ok()) {
        say(transfer_failure_text(result->code, "Help", __LINE__), platform::Icon::exclamation);
        return false;
    }
    const platform::UnpackResult unpacked = unpack_help(result->body);
    if (!unpacked.ok() || unpacked.written.empty()) {
        say("도움말 파일을 받지 못했습니다.\n" +
                (unpacked.ok() ? std::string("morva95.hlp") : unpacked.error),
            platform::Icon::exclamation);
        return false;
    }
    return true;
}

void menu_help() { core::open_help(0); }

void menu_home_page() {
    const std::string address = home_page_address();
    if (address.empty()) return;
    core::g().menua = address;
    platform::open_url(address);
}

void menu_upgrade() {
    const std::string page = upgrade_page_address();
    if (page.empty()) return;
    call(windows().install_begin_menu);
    if (!platform::open_url(page)) {
        // No browser took the page: the run goes on with its menu.
        call(windows().install_main_menu);
        say(page, platform::Icon::exclamation);
        return;
    }
    // The upgrade replaces the program: the run ends without safety copies.
    remove_shutdown_handler();
    end_event_loop();
    core::g().lcontinue = false;
    restore_system_menu();
}

void menu_download(BaseDataKind kind) {
    const std::string address = basedata_package_address();
    if (address.empty()) {
        say_no_site();
        return;
    }
    if (fetching()) return;
    FetchGuard guard;
    const BaseDataDownload& download = base_data_download(kind);
    delete_staging(kind);

    QMainWindow* window = windows().main_window ? windows().main_window() : nullptr;
    const Qt::WindowStates before = window ? window->windowState() : Qt::WindowNoState;
    if (window) window->showMinimized();
    // The user may give up waiting by bringing the window back.
    const auto restored = [window] {
        return window && !(window->windowState() & Qt::WindowMinimized);
    };
    const auto result = fetch_and_wait(address, restored);
    const bool given_up = !result && restored();
    if (!result && !given_up) return;  // the run is ending
    if (window && !restored()) {
        window->setWindowState(before & ~Qt::WindowMinimized);
        window->show();
        window->activateWindow();
    }
    if (result) {
        if (!result->ok()) {
            say(transfer_failure_text(result->code, "Upgrade", __LINE__),
                platform::Icon::exclamation);
            return;
        }
        const platform::UnpackResult unpacked = unpack_base_data(kind, result->body);
        if (!unpacked.ok()) {
            say("받은 자료를 풀지 못했습니다.\n" + unpacked.error, platform::Icon::exclamation);
            return;
        }
        std::error_code ec;
        if (!fs::exists(xbase::find_nocase(staging_folder(), download.awaited), ec)) {
            say(std::string("받은 자료에 ") + download.awaited + " 파일이 없습니다.",
                platform::Icon::exclamation);
            return;
        }
    }
    core::openclose();
    core::open_screen(core::screen::sfdtin33, {std::string(download.menu_code)});
}

void menu_toggle_toolbar() {
    if (logged_in()) toggle_toolbar();
}

}  // namespace shell
