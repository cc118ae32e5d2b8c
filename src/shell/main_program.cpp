#include "shell/main_program.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "basedata/register.h"
#include "core/globals.h"
#include "core/help.h"
#include "datastore/browse.h"
#include "datastore/config_screen.h"
#include "haccp/register.h"
#include "transfer/register.h"
#include "launcher/chooser.h"
#include "launcher/register.h"
#include "mealreports/register.h"
#include "ordering/register.h"
#include "orderdocs/register.h"
#include "platform/dialogs.h"
#include "planning/register.h"
#include "platform/paths.h"
#include "shell/begin_menu.h"
#include "shell/dialog_script.h"
#include "shell/graph.h"
#include "shell/mainwindow.h"
#include "shell/morva95.h"
#include "shell/service.h"
#include "shell/windows.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace shell {

namespace {

// Errors that escape an event handler are reported like those of the
// application object's own operations; the run goes on, so that no open
// work is lost to one failed click.
class MorvaApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Quitting ends the event loop; the shutdown handler, not the closing
    // of every window, decides what the end of the run asks.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Quit) {
            QCoreApplication::exit(0);
            return true;
        }
        return QApplication::event(e);
    }
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const xbase::Error& e) {
            report(e.code(), e.what());
        } catch (const std::exception& e) {
            report(0, e.what());
        }
        return false;
    }

private:
    static void report(int number, const char* message) {
        if (morva95* app = core::g().oapp) {
            app->Error(number, "event", 0, message);
            return;
        }
        // Before the application object exists: the same dialog and box.
        show_service("event,0", number, message);
        platform::message_box(std::to_string(number) + "\n" + message, error_caption,
                              platform::Buttons::ok, platform::Icon::stop);
    }
};

std::string user_name() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return {};
}

}  // namespace

std::string network_identification() {
    return QSysInfo::machineHostName().toStdString() + "#" + user_name();
}

fs::path program_folder_for(const fs::path& executable_folder, const char* morva_home) {
    if (morva_home && *morva_home) return fs::absolute(morva_home).lexically_normal();
    return executable_folder;
}

bool setpath() {
    core::g().cuser = core::cuser_from_identification(network_identification());
    const fs::path exe = QCoreApplication::instance()
                             ? fs::path(QCoreApplication::applicationDirPath().toStdString())
                             : fs::current_path();
    const fs::path folder = program_folder_for(exe, std::getenv("MORVA_HOME"));
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::current_path(folder, ec);
    platform::set_program_folder(folder);
    return true;
}

void remove_stale_files(const fs::path& folder, std::string_view cuser) {
    const std::string pd = "pd" + std::string(cuser);
    for (const std::string& name : {pd + ".dbf", pd + ".fpt", pd + ".cdx", pd + ".txt",
                                    std::string("doprint.dbf"), std::string("doprint.txt")}) {
        std::error_code ec;
        const fs::path p = xbase::find_nocase(folder, name);
        if (fs::is_regular_file(p, ec)) fs::remove(p, ec);
    }
}

std::string exit_at_login() {
    const char* v = std::getenv("MORVA_EXIT_AT_LOGIN");
    if (!v || !*v || std::string_view(v) == "0") return {};
    return std::string_view(v) == "1" ? std::string("exit") : std::string(v);
}

void name_application() {
    QApplication::setApplicationName(QStringLiteral("morva95"));
    // No display name: the windowing system would add it to every window
    // title, and a title is its screen's caption and nothing else.
    // Closing the last window is not the end of the run: onshutdown decides.
    QApplication::setQuitOnLastWindowClosed(false);
}

// A desktop program started where no window can be shown: said plainly, not
// in the toolkit's words about plugins and reinstalling.
static bool no_graphical_session() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return !set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

int main_program(int argc, char** argv) {
    if (no_graphical_session()) {
        std::fprintf(stderr,
                     "morva95 is a desktop program and needs a graphical session: "
                     "no DISPLAY or WAYLAND_DISPLAY is set.\n");
        return 1;
    }
    MorvaApplication app(argc, argv);
    name_application();
    install_dialog_script_from_environment();

    core::g().reset();
    setpath();
    wire_windows();
    core::own_screens_by_main_window();
    core::install_help_key();
    // Every screen registers its opener before the first bar is built: the
    // menus and buttons enable from the registry.
    register_graph_screen();
    launcher::register_screens();
    launcher::register_chooser();
    basedata::register_screens();
    planning::register_screens();
    ordering::register_screens();
    orderdocs::register_screens();
    mealreports::register_screens();
    haccp::register_screens();
    transfer::register_screens();
    datastore::register_lconfig_screen();
    datastore::register_lbrowse_screen();
    MainWindow* window = main_window();
    window->setWindowTitle(QString::fromStdString(main_caption()));
    window->showMaximized();

    int status = 0;
    reset_event_loop();
    {
        // Held until the end: the object keeps the folder's lock.
        std::optional<morva95> oapp;
        try {
            oapp.emplace();
        } catch (const std::exception&) {
            // An error of Init, reported by its handler: the run cannot
            // start. Nothing is touched, so that the next start finds the
            // files as they are and repairs what needs it.
            status = 1;
        }
        if (oapp) {
            // Only after the probe: a running copy's pending print job stays.
            if (core::g().lcontinue)
                remove_stale_files(platform::program_folder(), core::g().cuser);
            try {
                oapp->do_();
            } catch (const std::exception&) {
                // Reported already by the handler; the run ends here and the
                // rows left in olist make the next start repair.
                status = 1;
            }
        }
        try {
            xbase::WorkAreas::global().close_all();
        } catch (const xbase::Error& e) {
            // What could not be written at the end is said, not lost quietly.
            platform::message_box(std::to_string(e.code()) + ": " + e.what(), "morva95",
                                  platform::Buttons::ok, platform::Icon::exclamation);
            status = 1;
        }
        release_main_window();
    }
    core::g().reset();
    return status;
}

}  // namespace shell
