// A program for the window-manager stacking test: in the program folder it
// is given, it makes the tables a planning launcher opens on, shows the main
// window maximised with the screens owned by it (unless "--unowned"), opens
// the launcher through the screen registry, prints the native ids of both
// windows ("main <id> launcher <id>") and runs until stdin closes.

#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/globals.h"
#include "core/lymdc.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "launcher/register.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;

// The table is created empty from the catalogue's field list, and its index tags are built in a
// second step through an exclusive open. A table that has no tags in the catalogue skips that
// open.
void make(const fs::path& folder, datastore::Folder kind, const char* name) {
    fs::create_directories(folder);
    const auto& def = datastore::table_def(kind, name);
    const fs::path path = folder / (std::string(name) + ".dbf");
    xbase::Table::create(path, def.fields);
    if (!def.tags.empty()) xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
}

// Fills a new lconfig record for one level of the work path. The display name goes through the
// code page conversion, while the folder name is stored as it stands.
void node(xbase::Table& lc, const char* id1, const char* code, const char* name,
          const char* folder) {
    lc.append_blank();
    lc.replace("id1", id1);
    lc.replace("device", xbase::K("작업경로"));
    lc.replace("id2", code);
    lc.replace("model", xbase::K(name));
    lc.replace("modelid", folder);
}

// One school down to its lunch, logged in, with a dish planned on the
// working date.
void lunch_folder(const fs::path& root) {
    platform::set_program_folder(root);
    for (const char* name : {"lconfig", "ldefine", "olist"})
        make(root, datastore::Folder::program, name);
    make(root / "tempx", datastore::Folder::tempx, "menu0000");
    // These folder names must match the modelid values given to node() below and the path in
    // ldir(2), or the launcher would look elsewhere for its tables.
    const fs::path work = root / "workdata/school/hall/line1/lunch/y2003";
    for (const char* name : {"sfdbf1", "ctdfood"}) make(work, datastore::Folder::work, name);
    {
        // The plan is dated 2003.05.07, the same day the working date source returns further down,
        // and its id2 equals ldata(7).
        auto plans = xbase::Table::open(work / "sfdbf1.dbf");
        plans->append_blank();
        plans->replace("yyyy", "2003");
        plans->replace("mm", "05");
        plans->replace("dd", "07");
        plans->replace("n", "1");
        plans->replace("menu", xbase::K("쌀밥"));
        plans->replace("id2", "1111 ");
    }
    // The shared opens come after make() has finished, because building the tags needs the tables
    // exclusively.
    auto& areas = xbase::WorkAreas::global();
    areas.use(root, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    xbase::Table& lc = areas.use(root, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    areas.use(root, "olist");
    // A code grows by one digit per level: 1, 11, 111, 1111.
    node(lc, "g ", "1", "학교", "school");
    node(lc, "g ", "11", "식당", "hall");
    node(lc, "g ", "111", "1라인", "line1");
    node(lc, "g@", "1111", "중식", "lunch");
    lc.append_blank();
    lc.replace("id1", "e@");
    lc.replace("device", xbase::K("회계기간"));
    lc.replace("model", "2003");
    lc.replace("modelid", "y2003");
    auto& g = core::g();
    g.clanguage = "local";
    // Padding follows the conversion, so the width of 20 counts table bytes and not characters.
    g.ldata(1) = xbase::pad_bytes(xbase::K("학교"), 20);
    g.ldata(2) = xbase::pad_bytes(xbase::K("식당"), 20);
    g.ldata(3) = xbase::pad_bytes(xbase::K("1라인"), 20);
    g.ldata(4) = xbase::pad_bytes(xbase::K("중식"), 20);
    g.ldata(5) = "2003";
    g.ldata(6) = "login";
    g.ldata(7) = "1111 ";
    g.ldir(1) = "basedata\\";
    g.ldir(2) = "workdata\\school\\hall\\line1\\lunch\\y2003\\";
    g.ldir(3) = "sfdbf";
    // The source returns a constant, so the date stays put even though the mover reports success
    // for any request.
    core::set_working_date_source([] { return std::string("2003.05.07"); });
    core::set_working_date_mover([](int, int, int) { return true; });
}

}  // namespace

// Exit codes tell the failures apart: 2 for a missing folder argument, 3 when the launcher does
// not open, 4 when no visible launcher window is found.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const bool owned = !(argc > 2 && std::strcmp(argv[2], "--unowned") == 0);
    QApplication app(argc, argv);
    lunch_folder(argv[1]);

    QMainWindow main;
    main.setWindowTitle("morva95");
    core::windows().main_window = [&main] { return &main; };
    if (owned) core::own_screens_by_main_window();
    main.showMaximized();
    launcher::register_screens();
    if (!core::open_screen(core::screen::menulist, {std::string("menu1100")})) return 3;
    QWidget* launcher = nullptr;
    // The launcher is found by exclusion: a visible top-level widget that is neither the main
    // window nor named llist. If several qualify, the last one wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &main && w->isVisible() && w->objectName() != "llist") launcher = w;
    if (!launcher) return 4;
    // The reader splits this line at blanks and expects exactly four words, so nothing may be
    // added to it.
    std::printf("main %llu launcher %llu\n", static_cast<unsigned long long>(main.winId()),
                static_cast<unsigned long long>(launcher->winId()));
    // Standard output to a pipe is buffered in full, so without the flush the reader would wait
    // for the line in vain.
    std::fflush(stdout);

    // The test ends the run by closing stdin (or by ending itself).
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // A read of 0 means end of input and a negative one an error, and both quit. Input that does
    // arrive is consumed and dropped, as unread bytes would keep the notifier firing.
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    // Ends the run after 60 seconds if stdin is never closed.
    QTimer::singleShot(60000, &app, &QApplication::quit);
    const int status = app.exec();
    xbase::WorkAreas::global().close_all();
    return status;
}
