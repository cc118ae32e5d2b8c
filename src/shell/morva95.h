#pragma once

// The application object `oapp` of class `morva95`: the environment of the
// run, the probe for a second copy, the start-up decision, the event loop,
// the clean-up at the end and the safety copies, and the last-resort error
// handler of its own operations.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/lymdc.h"
#include "shell/site.h"

namespace shell {

class FolderLock;
class toolbar1;

namespace fs = std::filesystem;

// What the start-up decision chose, first match wins.
enum class StartAction {
    restore,  // lconfigb.dbf present: spare copies back, set-up mode 1
    repair,   // lconfiga.dbf present, or a configuration file or tempx missing: mode 2
    open      // tables opened; rows left in olist still lead to mode 2
};
// The part of the decision that looks only at the files of the folder.
StartAction file_decision(const fs::path& program_folder);

// The restore step: each of lconfig.dbf, ldefine.dbf and morva.ini whose
// copy exists in bitmaps\ is copied over the program folder's file (open
// tables closed first) carrying the copy's last-modified time. False when
// a copy failed; the caller then keeps the marker.
bool restore_spare_copies(const fs::path& program_folder);

// What Error did with an error.
enum class ErrorAction {
    ignored,      // cleanup2, 1429, 39: the operation goes on
    second_copy,  // 1705: "Morva95 already run !", run flag cleared
    damaged,      // 2091, 15: olist.dbf removed, so that the next start repairs
    reported      // any other: shown; the caller raises it again
};

inline constexpr const char* error_caption = "오류가 발견되었습니다.";

class morva95 {
public:
    // Creation runs Init. An error of Init that its handler reports is
    // raised again from here: the run cannot start, and the caller ends the
    // program with a failure status, leaving the files as they are for the
    // next start's repair.
    morva95();
    ~morva95();
    morva95(const morva95&) = delete;
    morva95& operator=(const morva95&) = delete;

    // The week-date object every screen asks (core's, so that subsystems
    // below the shell reach it too), and the toolbar once it is installed.
    core::lymdc& ymdc = core::ymdc();
    toolbar1* olnatool() const;

    void set();
    // `do`, a C++ keyword: returns when the run has ended.
    void do_();
    // Closes every form and table and empties olist. False when a form
    // refused to close (olist then keeps its rows).
    bool cleanup();
    // The safety copies in bitmaps\ and tbackup\; failures are skipped.
    void cleanup2();
    void Init();
    void Destroy();
    ErrorAction Error(int number, std::string_view operation, int line,
                      std::string_view message = {});

    // The start-up decision of `do` (step 3), also used by tests.
    void start_decision();
    // The help file the Help choices open.
    fs::path help_file() const;
    // The offer to download the missing help file. On OK the browser is sent
    // to the help package of the maker's web site; with no site configured
    // the user is told so instead. True when the browser was sent.
    bool offer_help_download();

private:
    template <class F>
    void guarded(const char* operation, int line, F&& step);
    void run_setup(int mode);
    // A table of the start found damaged: said, repaired at once.
    void repair_damaged(const std::string& table, int number, int line, const std::string& message);

    // Held from before the probe until the object goes, at the end of the run.
    std::unique_ptr<FolderLock> folder_lock_;
};

// The shutdown handler of the main window's closing and of the system's
// shutdown: asks, then ends the event loop (Cancel keeps the run flag, so
// the safety copies are taken).
void onshutdown();
void install_shutdown_handler();
void remove_shutdown_handler();
bool shutdown_handler_installed();

// Ends the one event loop of the run, also when asked before it started.
void end_event_loop();
// Runs the event loop unless its end was asked already.
void run_event_loop();
// Forgets an earlier end request (a new run in the same process).
void reset_event_loop();

}  // namespace shell
