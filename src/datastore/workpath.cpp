/*
 * Turns the selected work-path node in `lconfig` into host folders, configuration globals and
 * table names. lcdatain works through one shared record pointer: a seek or an append leaves the
 * table on the record whose `modelid` is read next, so the two must stay together. Host paths and
 * names are checked as they are built, and the globals are set only after the last check. Folders
 * are made, old files removed and duplicate records deleted after that, although default records
 * may already have been appended by then.
 */
#include "datastore/workpath.h"

#include <cctype>
#include <vector>

#include "datastore/config_rules.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace fs = std::filesystem;
using xbase::K;
using xbase::pad_bytes;
using xbase::trim;

namespace {

[[noreturn]] void refuse(std::string_view what, std::string_view value) {
    throw xbase::Error(
        xbase::errc::invalid_argument,
        "refused " + std::string(what) + " from the configuration: \"" + std::string(value) + "\"");
}

// The callers have already ruled out a blank value. The trimmed text is what gets checked and
// returned, so the padding of a field never reaches a folder name.
std::string checked_level(std::string_view what, std::string_view value) {
    std::string level(trim(value));
    if (!platform::is_safe_name(level)) refuse(what, level);
    return level;
}

bool blank(std::string_view s) { return trim(s).empty(); }

}  // namespace

// "D:\morva\" becomes the folder of drive D plus the level "morva"; the closing separator leaves
// nothing over and ends the loop. Text without a drive letter is read as levels below the program
// folder.
fs::path prefix_host_path(std::string_view prefix) {
    const std::string text(trim(prefix));
    if (text.empty()) return platform::program_folder();
    std::string_view rest = text;
    fs::path host;
    // The cast is needed because isalpha is undefined for negative values, which bytes above 127
    // can be.
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        host = platform::drive_folder(rest[0]);
        rest.remove_prefix(2);
        if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.remove_prefix(1);
    } else {
        host = platform::program_folder();
    }
    while (!rest.empty()) {
        const auto sep = rest.find_first_of("\\/");
        // Without a further separator `sep` is npos, and substr then takes the whole rest as the
        // last level.
        const std::string_view level = rest.substr(0, sep);
        if (!platform::is_safe_name(level)) refuse("drive prefix", text);
        host = platform::join_checked(host, level);
        if (sep == std::string_view::npos) break;
        rest.remove_prefix(sep + 1);
    }
    return host;
}

void lcdatain() {
    auto& areas = xbase::WorkAreas::global();
    auto& g = core::g();
    const std::string lang = g.clanguage;
    // These texts become the `device` part of the record keys, so seeks and appends must use the
    // same ones.
    auto name = [&](const char* keyword, const char* english, const char* korean) {
        return core::changedefine("lconfig", keyword, english, K(korean), lang);
    };
    const std::string workpath = name("workpath", "WorkPath", "작업경로");
    const std::string basedrive = name("basedatadrive", "BaseData Drive", "기초자료 Drive");
    const std::string workdrive = name("workdrive", "Work Drive", "작업 Drive");
    const std::string term = name("accountterm", "AccountTerm", "회계기간");
    const std::string menufile = name("menufile", "Menu File", "메뉴 File");
    const std::string standard = name("standardsetting", "StandardSetting", "기준환경");
    const std::string sample = name("talvikcomputer", "TalvikComputer", "탈빅컴퓨터");

    xbase::Table& lc = areas.get("lconfig");
    areas.select("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    auto seek = [&](const std::string& key) { return lc.seek(key); };
    auto padded = [](std::string_view id1, const std::string& device, std::string_view id2) {
        return core::lconfig_key(id1, device, id2);
    };
    // Ends after the device, with no id2 part: the key of a record that holds for every node.
    auto global = [](std::string_view id1, const std::string& device) {
        return pad_bytes(id1, 2) + device;
    };
    // Leaves the new record current, so a modelid() right after it reads the default just written.
    auto append = [&](std::string_view id1, const std::string& device, std::string_view id2,
                      std::string_view model, std::string_view modelid) {
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", device);
        lc.replace("id2", id2);
        lc.replace("model", model);
        lc.replace("modelid", modelid);
    };
    auto modelid = [&] { return std::string(trim(lc.str("modelid"))); };

    // 1. The selected node: the marked one, else institution "1", else the
    // sample institution made for it.
    const ChoiceRecord selected = ensure_choice(
        'g', workpath, [](const ChoiceRecord& r) { return r.id2[0] == '1'; },
        {"1", sample, "talvik"});
    const std::string code = selected.id2.substr(0, 4);
    const bool blank_code = blank(code);

    // 2, 3. Drives: the work path's own record, else the global one.
    auto drive = [&](const std::string& device) {
        // The node's own "c " record wins over the global "c@" one. The appended default has an
        // empty modelid, which prefix_host_path turns into the program folder.
        if (blank_code || !seek(padded("c ", device, code))) {
            if (!seek(global("c@", device))) append("c@", device, "", "C (HDD) Drive", "");
        }
        return modelid();
    };
    const std::string base_prefix = drive(basedrive);
    const std::string work_prefix = drive(workdrive);
    fs::path base_host = platform::join_checked(prefix_host_path(base_prefix), "basedata");
    fs::path work_host = platform::join_checked(prefix_host_path(work_prefix), "workdata");
    // The prefix is joined as stored, so "D:\" gives "D:\basedata\"; the host path is built
    // separately above.
    std::string base_dir = base_prefix + "basedata\\";
    std::string work_dir = work_prefix + "workdata\\";
    // Extends the host path and the configuration text by the same level, which keeps the two in
    // step.
    auto add_level = [&](std::string_view what, const std::string& folder) {
        const std::string level = checked_level(what, folder);
        work_host = platform::join_checked(work_host, level);
        work_dir += level + "\\";
    };

    // 4. One folder per chosen level: upper levels from the tree nodes, the
    // last from the selected node.
    for (std::size_t n = 1; n <= 4; ++n) {
        // For code "12  ", n = 1 takes the folder of node "1"; at n = 2 the rest is blank, so the
        // selected node's own "g@" record gives the last folder. At n = 4 the rest is empty, so a
        // full code ends here too.
        if (blank(std::string_view(code).substr(n))) {
            if (seek(padded("g@", workpath, code)) && !blank(lc.str("modelid")))
                add_level("work-path folder", modelid());
            break;
        }
        if (code[n - 1] != ' ' && seek(padded("g ", workpath, code.substr(0, n))) &&
            !blank(lc.str("modelid")))
            add_level("work-path folder", modelid());
    }

    // 5. The selected account term.
    if (!seek(padded("e@", term, "     "))) append("e@", term, "", "2002Year", "");
    // A term default appended just above has an empty modelid and adds no level.
    if (!blank(lc.str("modelid"))) add_level("term folder", modelid());

    // 6. Recipe table name.
    if (blank_code || !seek(padded("f ", menufile, code))) {
        if (!seek(global("f@", menufile))) append("f@", menufile, "", "Morva Data", "sfdbf");
    }
    const std::string recipe = modelid();
    if (!recipe.empty() && !platform::is_safe_name(recipe)) refuse("recipe table name", recipe);

    // 7. Nutrition standard: the longest code prefix with a record of its own.
    bool found = false;
    // Code "1234" tries "1234", "123", "12" and "1". The test on `len` ends the loop at 0, before
    // the unsigned counter could wrap.
    for (std::size_t len = 4; !blank_code && len >= 1 && !found; --len)
        found = seek(padded("u ", standard, code.substr(0, len)));
    if (!found && !seek(global("u@", standard))) append("u@", standard, "", "Morva Data", "el22");
    const std::string standard_code = modelid();
    if (!standard_code.empty() && !platform::is_safe_name(standard_code))
        refuse("nutrition standard code", standard_code);

    // Every refusal lies above this line, so the globals change together or not at all.
    g.ldata(7) = code;
    g.ldir(1) = base_dir;
    g.ldir(2) = work_dir;
    g.ldir(3) = recipe;
    g.ldir(5) = standard_code;

    // 8. Folders, with every missing parent.
    fs::create_directories(base_host);
    fs::create_directories(work_host);

    // 9. Tables of the old HACCP layout.
    auto table_file = [&](std::string_view table) {
        return xbase::find_nocase(base_host, std::string(table) + ".dbf");
    };
    bool old_layout = false;
    // One of these three files is enough to mark the old layout.
    for (const char* t : {"haccpf", "haccpid", "haccpm"})
        old_layout = old_layout || fs::exists(table_file(t));
    // fs::remove returns false for a file that does not exist, so a partial set is no error.
    if (old_layout)
        for (const char* t : {"haccpf", "haccpid", "haccpm", "hcsfdbf5", "hcsfdbf9", "hygiene"})
            fs::remove(table_file(t));

    // 10. Only the first record of each daily-log label stays.
    areas.select("lconfig");
    for (const char* label : {"급식일지1", "급식일지2", "급식일지3", "급식일지4"}) {
        // Padded because the loop below compares it with the whole `device` field.
        const std::string device = pad_bytes(K(label), 20);
        if (!seek(padded("l@", K(label), ""))) continue;
        // The skip comes first, so the record found is kept. The run ends at the first record of
        // another id1 or device.
        for (lc.skip(1); !lc.eof() && lc.str("id1") == "l@" && lc.str("device") == device;
             lc.skip(1))
            lc.remove();
    }
}

}  // namespace datastore
