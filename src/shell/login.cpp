/*
 * Turns the choices of the login lists into the working context: the selected node's code in
 * ldata(7), the folders and names in ldir, and the caption. login_show opens the tables and fills
 * the lists; pick_level and pick_term then move the selection in the configuration table, and all
 * three have loginok derive the context afresh. The first four bytes of the code stand for levels
 * 1 to 4, a blank byte meaning no choice on that level. A refused name leaves ldir(2) empty, which
 * login_complete tests before the program goes on.
 */
#include "shell/login.h"

#include <filesystem>
#include <functional>
#include <optional>

#include "core/globals.h"
#include "core/olist.h"
#include "core/utility.h"
#include "datastore/config_rules.h"
#include "datastore/workpath.h"
#include "platform/paths.h"
#include "shell/login_records.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace shell {

namespace fs = std::filesystem;
using xbase::K;
using xbase::pad_bytes;
using xbase::rtrim;
using xbase::trim;

std::string LoginList::text() const {
    if (selected < 0 || selected >= static_cast<int>(entries.size())) return {};
    return entries[static_cast<std::size_t>(selected)].name;
}

// Record 0 belongs to the blank entry and is not searchable; it gives -1 like an unknown record.
int LoginList::index_of(std::uint32_t recno) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].recno == recno && recno != 0) return static_cast<int>(i);
    return -1;
}

LoginList& LoginLists::level(int n) {
    switch (n) {
        case 1:
            return institution;
        case 2:
            return hall;
        case 3:
            return line;
        case 4:
            return meal;
        // Level 5 is the term list, and so is any number outside 1 to 4.
        default:
            return term;
    }
}

std::string sample_institution() {
    return core::changedefine("lconfig", "talvikcomputer", "TalvikComputer", K("탈빅컴퓨터"),
                              core::g().clanguage);
}

std::string refused_folder_text(const std::string& name) {
    const std::string text = core::changedefine(
        "login", "badfolder-msg",
        "This folder name cannot be used:", K("쓸 수 없는 폴더 이름입니다:"), core::g().clanguage);
    // Both halves are CP949 bytes, so each is converted before they are joined.
    return xbase::from_cp949(text) + " " + xbase::from_cp949(trim(name));
}

namespace {

bool blank(std::string_view s) { return trim(s).empty(); }
bool is_digit19(char c) { return c >= '1' && c <= '9'; }

// The code's first four bytes, padded.
std::string code4(std::string_view code) {
    return pad_bytes(code.substr(0, std::min<std::size_t>(4, code.size())), 4);
}

// Ensures one selected WorkPath node, passing over the overall node "0";
// returns it.
ConfigRow ensure_selected_node(const LoginDevices& dev) {
    const std::string name = sample_institution();
    const auto node = datastore::ensure_choice(
        'g', dev.workpath, [](const datastore::ChoiceRecord& r) { return is_digit19(r.id2[0]); },
        {"1", name, xbase::cut_bytes(rtrim(name), 8)});
    return config_row(node.recno);
}

void set_selection(LoginList& list, const std::vector<ConfigRow>& rows,
                   const std::function<bool(const ConfigRow&)>& match) {
    // The selected node when it is listed, else the first that matches.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id1[1] == '@' && match(rows[i])) {
            // Looked up by record number because a list with a blank entry is shifted by one
            // against `rows`.
            list.selected = list.index_of(rows[i].recno);
            return;
        }
    for (const auto& r : rows)
        if (match(r)) {
            list.selected = list.index_of(r.recno);
            return;
        }
}

void fill_level(LoginList& list, const std::vector<ConfigRow>& nodes, bool blank_entry,
                const std::function<bool(const ConfigRow&)>& member,
                const std::function<bool(const ConfigRow&)>& chosen) {
    list.entries.clear();
    // Stays -1 when no member matches, and text() is then empty.
    list.selected = -1;
    // Record 0 marks the entry that means no choice on this level. It is left out of `members`, so
    // it is not selected here.
    if (blank_entry) list.entries.push_back({std::string(20, ' '), {}, 0});
    std::vector<ConfigRow> members;
    for (const auto& n : nodes)
        if (member(n)) {
            list.entries.push_back({n.model, n.id2, n.recno});
            members.push_back(n);
        }
    set_selection(list, members, chosen);
}

// The setting's modelid: the per-path record sought with the code's first
// four bytes, else the global record (through changeconfig when `create`).
struct Found {
    bool found = false;
    std::string modelid;
};
Found per_path_or_global(std::string_view c, std::string_view g_at, const std::string& device,
                         const std::string& code, bool create, std::string_view model,
                         std::string_view modelid) {
    // The code is sought at its full width: "12" as "12" and two blanks.
    if (auto r = first_config_row(core::lconfig_key(c, device, code4(code))))
        return {true, r->modelid};
    if (create) {
        // The returned text holds the model in its first 20 bytes and the modelid behind them; a
        // text of 20 bytes or less has no modelid.
        const std::string both = core::changeconfig(g_at, device, "", model, modelid);
        return {true, both.size() > 20 ? both.substr(20) : std::string()};
    }
    if (auto r = first_config_row(core::lconfig_key(g_at, device))) return {true, r->modelid};
    return {};
}

}  // namespace

// Refills the lists below `from_level` from the code in ldata(7), which must be set before the
// call. Level 0 fills everything; level 2 rebuilds only the line and meal lists and leaves the
// upper ones with their selection.
void fill_lists(LoginLists& lists, int from_level) {
    const LoginDevices dev = login_devices();
    const auto nodes = workpath_nodes(dev);
    const std::string code = pad_bytes(core::g().ldata(7), 5);
    auto d = [](const ConfigRow& r, int n) { return r.digit(n); };
    auto cd = [&](int n) { return code[static_cast<std::size_t>(n - 1)]; };
    if (from_level < 1)
        fill_level(
            lists.institution, nodes, false,
            [&](const ConfigRow& r) { return r.id2.substr(1, 3) == "   "; },
            [&](const ConfigRow& r) { return d(r, 1) == cd(1); });
    // With the code "12" and two blanks this lists nodes such as "11" and "12" without further
    // digits and picks "12"; a node "121" belongs to the next list.
    if (from_level < 2)
        fill_level(
            lists.hall, nodes, true,
            [&](const ConfigRow& r) {
                return d(r, 1) == cd(1) && d(r, 2) != ' ' && r.id2.substr(2, 2) == "  ";
            },
            [&](const ConfigRow& r) { return r.id2.substr(0, 2) == code.substr(0, 2); });
    if (from_level < 3)
        fill_level(
            lists.line, nodes, true,
            [&](const ConfigRow& r) {
                return r.id2.substr(0, 2) == code.substr(0, 2) && d(r, 3) != ' ' && d(r, 4) == ' ';
            },
            [&](const ConfigRow& r) { return r.id2.substr(0, 3) == code.substr(0, 3); });
    if (from_level < 4)
        fill_level(
            lists.meal, nodes, true,
            [&](const ConfigRow& r) {
                return r.id2.substr(0, 3) == code.substr(0, 3) && d(r, 4) != ' ';
            },
            [&](const ConfigRow& r) { return r.id2.substr(0, 4) == code.substr(0, 4); });
    // The terms do not depend on the code, so a change of level leaves this list alone.
    if (from_level < 1) {
        lists.term.entries.clear();
        lists.term.selected = -1;
        for (const auto& r : config_rows())
            if (r.id1[0] == 'e' && r.device == dev.term) {
                lists.term.entries.push_back({r.model, {}, r.recno});
                if (r.id1 == "e@") lists.term.selected = lists.term.index_of(r.recno);
            }
    }
}

bool login_show(LoginLists& lists, LoginContext& context) {
    const fs::path folder = platform::program_folder();
    // Tested before any table is opened: without the table or its index the caller gets false,
    // with its lists and context unchanged.
    if (!fs::exists(xbase::find_nocase(folder, "lconfig.dbf")) ||
        !fs::exists(xbase::find_nocase(folder, "lconfig.cdx")))
        return false;
    open_login_tables();
    const LoginDevices dev = login_devices();
    const ConfigRow selected = ensure_selected_node(dev);
    // Must come before fill_lists, which takes the members of each level from this code.
    core::g().ldata(7) = selected.id2;
    fill_lists(lists, 0);
    context = loginok(lists);
    // Stays empty until login_complete sets it.
    core::g().ldata(6).clear();
    return true;
}

// More than a read: it overwrites ldata(1) to ldata(5) and ldir(1), (2), (3) and (5), may append a
// standard record to lconfig, and creates the work folder on disk.
LoginContext loginok(const LoginLists& lists) {
    auto& gl = core::g();
    const LoginDevices dev = login_devices();
    LoginContext ctx;
    gl.ldata(1) = lists.institution.text();
    gl.ldata(2) = lists.hall.text();
    gl.ldata(3) = lists.line.text();
    gl.ldata(4) = lists.meal.text();
    gl.ldata(5) = lists.term.text();

    ctx.caption = core::working_caption(gl.ldata(1), gl.ldata(5));

    const std::string code = pad_bytes(gl.ldata(7), 5);

    // Base and work folders: a drive or folder prefix of the path's own
    // record, else of the global one.
    const Found base =
        per_path_or_global("c ", "c@", dev.basedrive, code, true, "C(HDD) Drive", "");
    const Found work =
        per_path_or_global("c ", "c@", dev.workdrive, code, true, "C(HDD) Drive", "");
    const std::string base_prefix(trim(base.modelid));
    const std::string work_prefix(trim(work.modelid));
    std::string base_dir = base_prefix + "basedata\\";
    std::string work_dir = work_prefix + "workdata\\";
    fs::path work_host;
    // The base prefix is converted only to see whether that throws; ldir(1) gets the stored form.
    try {
        (void)datastore::prefix_host_path(base_prefix);
    } catch (const xbase::Error&) {
        ctx.refused = base_prefix;
        base_dir.clear();
    }
    try {
        work_host = platform::join_checked(datastore::prefix_host_path(work_prefix), "workdata");
    } catch (const xbase::Error&) {
        ctx.refused = work_prefix;
    }
    auto add_level = [&](const std::string& modelid) {
        const std::string level(trim(modelid));
        // After a refusal nothing more is added, so the first bad level stays the one reported and
        // no join builds on a path that failed.
        if (level.empty() || !ctx.refused.empty()) return;
        if (!platform::is_safe_name(level)) {
            ctx.refused = level;
            return;
        }
        work_host = platform::join_checked(work_host, level);
        // The stored form and the host path grow side by side and must hold the same levels.
        work_dir += level + "\\";
    };

    // One folder per chosen level: the upper ones from their tree nodes, the
    // last from the selected node.
    const auto nodes = workpath_nodes(dev);
    // Code "12 3" takes the first unmarked node starting with "1", then the first starting with
    // "12", skips the blank third level and ends with the selected node for the fourth. Code "12"
    // and two blanks takes "1" from the tree and the selected node at level 2.
    for (int n = 1; n <= 4; ++n) {
        if (code[static_cast<std::size_t>(n - 1)] == ' ') continue;
        // Nothing chosen below level n makes it the last one. At n = 4 the rest is empty, so the
        // fourth level always takes the selected node.
        if (blank(std::string_view(code).substr(static_cast<std::size_t>(n), 4 - n))) {
            for (const auto& r : nodes)
                if (r.id1 == "g@") {
                    add_level(r.modelid);
                    break;
                }
            break;
        }
        const std::string upto = code.substr(0, static_cast<std::size_t>(n));
        // Only unmarked nodes count for the upper levels; the marked one supplies the last folder.
        for (const auto& r : nodes)
            if (r.id1 == "g " && r.id2.starts_with(upto)) {
                add_level(r.modelid);
                break;
            }
    }

    // The current term's folder.
    if (auto t = first_config_row(core::lconfig_key("e@", dev.term))) add_level(t->modelid);

    // Recipe table name.
    const Found menu = per_path_or_global("f ", "f@", dev.menufile, code, false, "", "");
    std::string recipe(trim(menu.modelid));
    // The lookup creates no record here, so a missing setting and a blank one both end in this
    // name.
    if (recipe.empty()) recipe = "sfdbf";
    if (!platform::is_safe_name(recipe) && ctx.refused.empty()) ctx.refused = recipe;

    // Nutrition standard: the longest code prefix with a record of its own.
    std::optional<ConfigRow> u;
    // For "123" and a blank the keys tried hold "123 ", "123", "12" and "1". A blank code goes
    // straight to the global record, which is appended when it is missing too.
    if (!blank(code4(code)))
        for (std::size_t len = 4; len >= 1 && !u; --len)
            u = first_config_row(core::lconfig_key("u ", dev.standard, code.substr(0, len)));
    if (!u) u = first_config_row(core::lconfig_key("u@", dev.standard));
    if (!u) u = config_row(append_config("u@", dev.standard, "", "Morva Data", "el22"));
    const std::string standard(trim(u->modelid));
    // An empty standard is allowed, and an earlier refusal is not replaced by this one.
    if (!standard.empty() && !platform::is_safe_name(standard) && ctx.refused.empty())
        ctx.refused = standard;

    gl.ldir(1) = base_dir;
    gl.ldir(3) = recipe;
    gl.ldir(5) = standard;
    // The folder is made only when every name passed. After a refusal ldir(1), (3) and (5) are set
    // all the same; the empty ldir(2) is the sign of it.
    if (ctx.refused.empty()) {
        gl.ldir(2) = work_dir;
        fs::create_directories(work_host);
    } else {
        gl.ldir(2).clear();
    }

    const std::string inst = lists.institution.text();
    ctx.blink = inst.starts_with(K("탈빅컴")) || inst.starts_with("TalvikComputer");
    return ctx;
}

namespace {

// Clears every mark of the tree, so that the nodes sort by their codes; the
// working code is the first four bytes of the node that carried it
// (ldata(7) when none did).
std::string unmark(const LoginDevices& dev) {
    // Read before the marks are cleared, since the working code comes from the marked node.
    const auto marked = datastore::marked_choice('g', dev.workpath);
    datastore::select_choice('g', dev.workpath, 0);
    return code4(marked ? marked->id2 : core::g().ldata(7));
}

// The mark and ldata(7) have to change together: loginok takes the last folder from the marked
// node, while the lists and the other folders follow the code.
void mark(const LoginDevices& dev, const ConfigRow& node) {
    datastore::select_choice('g', dev.workpath, node.recno);
    core::g().ldata(7) = node.id2;
}

}  // namespace

LoginContext pick_level(LoginLists& lists, int level, int index) {
    const LoginDevices dev = login_devices();
    LoginList& list = lists.level(level);
    // An index outside the list changes no selection; the context is only derived again.
    if (index < 0 || index >= static_cast<int>(list.entries.size())) return loginok(lists);
    list.selected = index;
    const LoginEntry entry = list.entries[static_cast<std::size_t>(index)];
    // From here on no node is marked, so each way out below has to pass through mark before
    // loginok looks for the selected node.
    const std::string working = unmark(dev);
    const auto L = static_cast<std::size_t>(level);

    if (level == 4) {
        std::optional<ConfigRow> taken;
        for (const auto& r : workpath_nodes(dev)) {
            if (r.id2.substr(0, 3) != working.substr(0, 3)) continue;
            // Only nodes with the same first three bytes are considered. The blank entry takes the
            // one without a fourth digit, another entry its own record.
            if (entry.recno != 0 ? r.recno == entry.recno : r.digit(4) == ' ') {
                taken = r;
                break;
            }
        }
        if (!taken) taken = ensure_selected_node(dev);
        mark(dev, *taken);
        return loginok(lists);
    }

    // The bytes below the picked level are kept, to stay on the same lower choices where they
    // exist: from "1234", picking "13" on level 2 aims at "1334", and the blank entry at "1 34".
    std::string target = working;
    if (entry.recno != 0) {
        const ConfigRow node = config_row(entry.recno);
        target.replace(0, L, node.id2.substr(0, L));
    } else {
        target[L - 1] = ' ';
    }
    // The exact path when it exists, else its neighbour in code order.
    const auto nodes = workpath_nodes(dev);
    // `after` becomes the first node at or past the target and `before` the last one short of it,
    // which needs the nodes in code order.
    std::optional<ConfigRow> after, before;
    for (const auto& r : nodes) {
        if (r.id2 >= target) {
            if (!after) after = r;
        } else {
            before = r;
        }
    }
    std::optional<ConfigRow> taken;
    // A neighbour counts only if it agrees up to the picked level. For "1334" with the nodes
    // "1321" and "14", "14" is rejected and "1321" taken.
    if (after && after->id2.substr(0, L) == target.substr(0, L))
        taken = after;
    else if (before && before->id2.substr(0, L) == target.substr(0, L))
        taken = before;
    if (!taken) taken = ensure_selected_node(dev);
    mark(dev, *taken);
    // Run after mark has set the new code; the picked list and those above it keep their entries.
    fill_lists(lists, level);
    return loginok(lists);
}

LoginContext pick_term(LoginLists& lists, int index) {
    const LoginDevices dev = login_devices();
    // An index outside the list leaves the current term as it is.
    if (index >= 0 && index < static_cast<int>(lists.term.entries.size())) {
        lists.term.selected = index;
        datastore::select_choice('e', dev.term,
                                 lists.term.entries[static_cast<std::size_t>(index)].recno);
    }
    return loginok(lists);
}

// Depends on the ldir(2) of the last loginok. A missing sfdbf1.dbf in the work folder leads to the
// setup instead of the main menu.
LoginNext login_complete() {
    auto& gl = core::g();
    if (blank(gl.ldir(2))) return LoginNext::refused;
    // Set before the table check, so it also holds when the setup comes next.
    gl.ldata(6) = "login";
    // ldir(2) is in the stored form with backslashes and has to become a host path before the file
    // system is asked.
    const fs::path work = platform::host_path(gl.ldir(2));
    if (!fs::exists(xbase::find_nocase(work, "sfdbf1.dbf"))) return LoginNext::setup;
    (void)core::olist_table();
    return LoginNext::main_menu;
}

}  // namespace shell
