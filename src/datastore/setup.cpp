/*
 * Runs the set-up: it readies the program folder, brings in the configuration tables and the
 * stored language, then takes the data tables through the rebuild steps. The order is load, init,
 * steps, destroy; init calls steps itself except in mode 0, where the caller does. Work on tables
 * is mostly wrapped in SetupContext::act, which records a damaged table and goes on but lets other
 * errors end the run. Flags in SetupRun carry state between the calls: destroy uses them to
 * restore the deleted-row setting and to make the templates a mode-0 run still owes.
 */
#include "datastore/setup.h"
#include "datastore/setup_support.h"

#include <system_error>

#include "datastore/common_folders.h"
#include "datastore/import_merge.h"
#include "datastore/maintenance.h"
#include "datastore/restore.h"
#include "datastore/templates.h"
#include "datastore/workpath.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace fs = std::filesystem;
using xbase::K;

// One shared object, built on the first call, so code in another unit can fill it even during
// start-up.
SetupHooks& setup_hooks() {
    static SetupHooks hooks;
    return hooks;
}

void report_setup_error(const std::string& place, int number, const std::string& message) {
    // The hook gets the message in CP949 as it came; the dialog path converts it first.
    const auto& hooks = setup_hooks();
    if (hooks.error_service) {
        hooks.error_service(place, number, message);
        return;
    }
    platform::message_box(place + "\n" + std::to_string(number) + "\n" + xbase::from_cp949(message),
                          setup_error_caption, platform::Buttons::ok, platform::Icon::stop);
}

namespace {

// Calling an empty std::function throws bad_function_call, so an unset hook is tested for first.
void call(const std::function<void()>& hook) {
    if (hook) hook();
}

// The error code overload keeps this from throwing: a file that is absent or cannot be removed
// does not stop the load.
void remove_file(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    fs::remove(xbase::find_nocase(folder, name), ec);
}

// The form's title, explanation, status line and buttons in the language
// (from ldefine when it is open, else that language's defaults), so that a
// run started before the tables exist reads as every later one.
void form_texts(SetupContext& ctx, const std::string& language) {
    auto loc = [&](SetupControl c, const char* keyword, const char* en, const char* ko) {
        ctx.text(c, core::changedefine("reindex", keyword, en, K(ko), language));
    };
    loc(SetupControl::caption, "form-caption", "Reindex", "색인작성");
    loc(SetupControl::label1, "label1-caption", "Reindex", "색인작성");
    loc(SetupControl::label2, "label2-caption",
        "it will be made index-files for all database-files again",
        "각종 데이타 파일의 색인을 재 작성합니다.");
    loc(SetupControl::label3, "label3-caption0", "Reindexing ", "색인 재작성");
    loc(SetupControl::command1, "command1-caption", "Continue", "진행");
    loc(SetupControl::command2, "command2-caption", "Exit", "취소");
}

// The language the installation's record holds, read before the run opens
// the table, so that a repair speaks it from its first line; the program's
// language when the table is missing or cannot be read.
std::string stored_language(const fs::path& program, const std::string& otherwise) {
    // Rows are visited by number, with no seek, so the answer does not depend on an index order; a
    // number can lead to a deleted row, hence the test. The first live language row decides:
    // english gives english, and a blank or unknown value gives local, the same rule init applies
    // later.
    try {
        const fs::path dbf = xbase::find_nocase(program, "lconfig.dbf");
        if (!fs::exists(dbf)) return otherwise;
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            if (!t->deleted() && t->str("id1") == "z@" &&
                xbase::rtrim(t->str("device")) == "language")
                return xbase::trim(t->str("modelid")) == "english" ? "english" : "local";
        }
    } catch (const std::exception&) {
        // A damaged table is the repair's to mend; the texts need not wait.
    }
    // Also reached when the table opens but holds no live language row.
    return otherwise;
}

}  // namespace

SetupRun::SetupRun(int mode, SetupSink& sink) {
    // A mode of 3 or -1 becomes 2.
    ctx_.mode = (mode == 0 || mode == 1 || mode == 2 || mode == 4) ? mode : 2;
    // Kept as a pointer, so the sink must outlive the run.
    ctx_.sink = &sink;
    ctx_.folders.program = platform::program_folder();
    // These folders serve until refresh replaces them with those of the global state.
    ctx_.folders.tempx = platform::join_checked(ctx_.folders.program, "tempx");
    ctx_.folders.tbackup = platform::join_checked(ctx_.folders.program, "tbackup");
}

SetupRun::~SetupRun() {
    // A run left without Destroy must not leave deleted rows visible.
    if (initialised_ && !destroyed_) xbase::set_deleted_hidden(previous_hidden_);
}

void SetupRun::load() {
    call(setup_hooks().install_begin_menu);
    const fs::path& program = ctx_.folders.program;
    // create_directories accepts a folder that exists, so load can be repeated. tempx has to exist
    // before the loop below walks it.
    for (const char* sub : {"bitmaps", "tbackup", "temp", "tempx"})
        fs::create_directories(platform::join_checked(program, sub));
    for (const auto& entry : fs::directory_iterator(ctx_.folders.tempx))
        fs::remove_all(entry.path());
    fs::create_directories(
        platform::join_checked(platform::join_checked(program, "compressed"), "recieved"));
    fs::create_directories(
        platform::join_checked(platform::join_checked(program, "compressed"), "sending"));
    remove_file(program, "doprint.dbf");
    remove_file(program, "doprint.txt");
}

// init calls this with true in modes 1 and 2, steps with false in mode 0. Each table has its own
// act, so damage in lconfig still lets ldefine be rebuilt. The work area is closed first because
// rebuild_table opens the file exclusively. The bar stands at 60 after lconfig and at 160 after
// ldefine.
void SetupRun::rebuild_configuration(bool create_missing) {
    const fs::path& program = ctx_.folders.program;
    const TableNames names;
    auto& areas = xbase::WorkAreas::global();
    int bar = 60;
    for (const char* name : {"lconfig", "ldefine"}) {
        ctx_.act("Init", name, [&] {
            const TableDef& def = table_def(Folder::program, name);
            areas.close(name);
            if (create_missing) make_table(def, program, names);
            rebuild_table(table_path(program, name), def.tags);
        });
        ctx_.bar(bar);
        bar = 160;
    }
}

void SetupRun::init() {
    auto& g = core::g();
    auto& areas = xbase::WorkAreas::global();
    // Saved before it is changed, with initialised_ set after both, so destroy and the destructor
    // put back a value that was really read.
    previous_hidden_ = xbase::deleted_hidden();
    xbase::set_deleted_hidden(false);
    initialised_ = true;
    // Until the run reads the language record, what it holds or, without
    // one, the language the program runs in.
    const std::string first_language =
        ctx_.mode == 4 ? g.clanguage : stored_language(ctx_.folders.program, g.clanguage);
    form_texts(ctx_, first_language);
    // Mode 4 skips the configuration work below; steps opens the two tables and refreshes the
    // folders and names itself.
    if (ctx_.mode == 4) {
        steps();
        return;
    }
    const fs::path& program = ctx_.folders.program;
    areas.close("lconfig");
    areas.close("ldefine");
    // SetupContext::status would take its language from g.clanguage, which is not set from the
    // record until further down, so the early lines name first_language instead.
    auto early_status = [&](const char* keyword, const char* english, const char* korean) {
        ctx_.text(SetupControl::label3,
                  core::changedefine("reindex", keyword, english, K(korean), first_language));
    };
    early_status("label3-caption1", "checking up on database files ....",
                 "데이타 파일을 점검하고 있습니다 ....");
    if (ctx_.mode == 1 || ctx_.mode == 2) rebuild_configuration(true);

    ctx_.act("Init", "olist", [&] {
        areas.close("olist");
        xbase::Table::create(table_path(program, "olist"),
                             table_def(Folder::program, "olist").fields);
    });
    // Later actions fetch lconfig with areas.get, so it has to stay open after this one.
    ctx_.act("Init", "lconfig", [&] {
        areas.use(program, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        areas.use(program, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    });
    ctx_.bar(30);
    early_status("label3-caption2", "checking up on database files .... lconfig.dbf",
                 "데이타 파일을 점검하고 있습니다 .... lconfig.dbf");

    // A missing language row is appended with local and is then the current row, so the read below
    // serves a found and a new row alike.
    ctx_.act("Init", "lconfig", [&] {
        xbase::Table& lc = areas.get("lconfig");
        if (!lc.seek(core::lconfig_key("z@", "language"))) {
            lc.append_blank();
            lc.replace("id1", "z@");
            lc.replace("device", "language");
            lc.replace("modelid", "local");
        }
        g.clanguage =
            std::string(xbase::trim(lc.str("modelid"))) == "english" ? "english" : "local";
        core::use_language_captions();
    });
    ctx_.act("Init", "lconfig", [&] { write_support_defaults(areas.get("lconfig")); });

    // Every mode: the repair and the restore speak the stored language too.
    form_texts(ctx_, g.clanguage);

    ctx_.bar(15);
    ctx_.act("Init", "lconfiga", [&] { merge_lconfiga(program); });
    ctx_.bar(210);
    ctx_.act("lcdatain", "lconfig", [&] { lcdatain(); });
    // Folders and names are copied out of the global state, so this must follow the work-path
    // resolution. When a mode-0 run is left before its steps, make_every_template relies on this
    // refresh.
    ctx_.refresh();
    ctx_.bar(270);
    if (ctx_.sink) ctx_.sink->pause();
    ctx_.bar(0);
    // Set this late, so an init that fails earlier leaves nothing owed and destroy makes no
    // templates.
    templates_owed_ = ctx_.mode == 0;
    if (ctx_.mode == 1 || ctx_.mode == 2) steps();
}

void SetupRun::steps() {
    auto& areas = xbase::WorkAreas::global();
    const fs::path& program = ctx_.folders.program;
    templates_owed_ = false;
    // Tables still open from init would stand in the way of the exclusive opens that follow.
    areas.close_all();
    // Modes 1 and 2 have done this in init.
    if (ctx_.mode == 0) rebuild_configuration(false);
    ctx_.act("Command1", "lconfig", [&] {
        areas.use(program, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        areas.use(program, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    });
    ctx_.refresh();
    ctx_.act("do3", "tempx", [&] { do3(ctx_.folders); });
    // The restore comes before do1 and the maintenance, so those work on the restored tables and
    // not on the ones they replace.
    if (ctx_.mode == 1) do2(ctx_);
    ctx_.act("do1", "", [&] { do1(ctx_.folders, ctx_.names); });
    maintenance_steps(ctx_);
    do4(ctx_);
    do5(ctx_);
    do6(ctx_);
    // Reached with damaged tables too, since act passes over them; an error that act raises again
    // skips it.
    steps_done_ = true;
}

void SetupRun::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (templates_owed_) {
        // Both kinds of error end here, so that the setting is still restored and the login shown.
        try {
            make_every_template(ctx_);
        } catch (const xbase::Error&) {
            // Reported where it happened; the next run makes them again.
        } catch (const fs::filesystem_error&) {
        }
    }
    // Done before the hooks, so the new windows are created under the setting that held before the
    // run.
    if (initialised_) xbase::set_deleted_hidden(previous_hidden_);
    const auto& hooks = setup_hooks();
    call(hooks.create_popup);
    call(hooks.create_contacts);
    if (hooks.create_login) hooks.create_login(core::g().menua);
    call(hooks.show_login);
}

bool setup_run(int mode, SetupSink& sink) {
    SetupRun run(mode, sink);
    try {
        run.load();
        run.init();
        // In the other modes init has already run the steps; a second pass would repeat them.
        if (run.mode() == 0) run.steps();
    } catch (...) {
        run.destroy();
        throw;
    }
    run.destroy();
    // One entry in damaged is enough for false, though the run went to its end.
    return run.context().damaged.empty();
}

}  // namespace datastore
