#include "shell/windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/globals.h"
#include "core/lpopup.h"
#include "datastore/setup.h"
#include "datastore/sfdtin3.h"
#include "platform/dialogs.h"
#include "shell/begin_menu.h"
#include "shell/loginpicture.h"
#include "shell/main_program.h"
#include "shell/maintenance_menu.h"
#include "shell/mainmenu.h"
#include "shell/mainwindow.h"
#include "shell/morva95.h"
#include "shell/service.h"
#include "shell/toolbar1.h"
#include "shell/tmw.h"
#include "xbase/codepage.h"

namespace shell {

namespace {

// MORVA_EXIT_AT_LOGIN: the run ends cleanly once the login form has first
// been shown (tests and the start-up benchmark).
void login_shown() {
    static bool done = false;
    const std::string how = exit_at_login();
    if (how.empty() || done) return;
    done = true;
    std::fprintf(stderr, "morva95: login form shown\n");
    if (how.starts_with("file:")) {
        // Exit once the file exists: the run stays up as long as a test
        // needs it (another copy started beside it, for one).
        const std::filesystem::path release = how.substr(5);
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, release] {
            std::error_code ec;
            if (!std::filesystem::exists(release, ec)) return;
            poll->stop();
            poll->deleteLater();
            begin_exit();
        });
        poll->start(50);
        return;
    }
    QTimer::singleShot(0, [how] {
        if (how == "close") {
            if (MainWindow* w = main_window()) w->close();
        } else {
            begin_exit();
        }
    });
}

void call(const std::function<void()>& f) {
    if (f) f();
}

// The error dialog with the report, then the box that holds the run until
// it has been read: what the application object does with an error, for
// those that report without it.
void report_through_service(const std::string& place, int number, const std::string& message) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        show_service(place, number, message);
    platform::message_box(place + "\n" + std::to_string(number) + "\n" + message, error_caption,
                          platform::Buttons::ok, platform::Icon::stop);
}

}  // namespace

void wire_windows() {
    Windows& w = windows();
    w.main_window = []() -> QMainWindow* { return main_window(); };
    w.create_login = [] {
        create_login_form();
        login_shown();
    };
    w.replace_login = [] { replace_login_form(); };
    w.show_login = [] {
        show_login_form();
        login_shown();
    };
    w.install_begin_menu = [] { install_begin_menu(); };
    w.install_main_menu = [] { install_main_menu(); };
    w.create_contacts = [] { create_contacts_window(); };
    w.create_popup = [] { core::create_lpopup(); };
    w.run_setup = [](int mode) { datastore::run_setup(mode); };
    w.cleanup = [] { return core::g().oapp != nullptr && core::g().oapp->cleanup(); };
    w.fill_toolbar_boxes = [] { fill_toolbar_boxes(); };
    w.show_toolbar = [](bool shown) {
        if (toolbar1* bar = olnatool()) bar->setVisible(shown);
    };
    w.launch_settings_changed = [](int n) { reload_launch_button(n); };
    w.focus_contacts = [] {
        toolbar1* bar = olnatool();
        tmw* contacts = core::g().ltmw;
        if (bar == nullptr || contacts == nullptr || bar->phone_comment() != "show") return;
        if (contacts->grid1 != nullptr) contacts->grid1->setFocus();
    };
    w.set_login_notice = [](const std::string& state) {
        if (core::g().llogin) core::g().llogin->set_timer_comment(state);
    };
    w.offer_help_download = [] { return download_help(); };
    w.report_error = [](int number, std::string_view operation, int line,
                        std::string_view message) {
        if (morva95* app = core::g().oapp) {
            app->Error(number, operation, line, message);
            return;
        }
        report_through_service(std::string(operation) + "," + std::to_string(line), number,
                               std::string(message));
    };

    // The set-up run reaches the same windows through the table, looked up
    // when it needs them.
    auto& hooks = datastore::setup_hooks();
    hooks.install_begin_menu = [] { call(windows().install_begin_menu); };
    hooks.create_popup = [] { call(windows().create_popup); };
    hooks.create_contacts = [] { call(windows().create_contacts); };
    hooks.create_login = [](const std::string& notice_state) {
        call(windows().create_login);
        if (windows().set_login_notice) windows().set_login_notice(notice_state);
    };
    hooks.show_login = [] { call(windows().show_login); };
    // The run's messages are CP949, as its tables hold them.
    hooks.error_service = [](const std::string& place, int number, const std::string& message) {
        report_through_service(place, number, xbase::from_cp949(message));
    };
}

}  // namespace shell
