#include "launcher/context.h"

#include <QMainWindow>
#include <vector>

#include "core/maker.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/common_folders.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace launcher {

using xbase::K;
using xbase::pad_bytes;
using xbase::rtrim;
using xbase::trim;

namespace {

std::string lang() { return core::g().clanguage; }

std::string tree_name() {
    return core::changedefine("lconfig", "workpath", "WorkPath", K("작업경로"), lang());
}

xbase::Table& lconfig() {
    xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    return lc;
}

struct Node {
    std::string id1, id2, model;
};

// The work-path tree in key order: unselected nodes first, the selected one
// last.
std::vector<Node> tree_nodes() {
    const std::string device = pad_bytes(tree_name(), 20);
    xbase::Table& lc = lconfig();
    std::vector<Node> nodes;
    if (!lc.seek("g")) return nodes;
    for (; !lc.eof() && lc.str("id1").starts_with('g'); lc.skip(1))
        if (lc.str("device") == device)
            nodes.push_back({lc.str("id1"), pad_bytes(lc.str("id2"), 5), lc.str("model")});
    return nodes;
}

std::string code5(std::string_view code) { return pad_bytes(code, 5); }

// The number of chosen levels: the first four bytes without trailing blanks.
int chosen_levels(std::string_view code) {
    return static_cast<int>(rtrim(code5(code).substr(0, 4)).size());
}

bool blank(std::string_view s) { return trim(s).empty(); }

std::string rtrimmed(std::string_view s) { return std::string(rtrim(s)); }

void report_refused(const std::string& name) {
    const std::string text = core::changedefine(
        "login", "badfolder-msg",
        "This folder name cannot be used:", K("쓸 수 없는 폴더 이름입니다:"), lang());
    platform::message_box(xbase::from_cp949(text) + " " + xbase::from_cp949(trim(name)), "morva95",
                          platform::Buttons::ok, platform::Icon::exclamation);
}

// Steps 2 to 6 of the refresh: names, folders, caption, common folder and
// tab marks. Gives the refused name, empty when every name was accepted.
std::string resolve(LauncherContext& ctx, const RefreshRule& rule) {
    const std::string code = code5(ctx.id2);
    ctx.id2 = code;

    // Level names: the last matching node in key order names each chosen level.
    ctx.user.clear();
    ctx.rest.clear();
    ctx.lane.clear();
    ctx.bld.clear();
    std::string* names[4] = {&ctx.user, &ctx.rest, &ctx.lane, &ctx.bld};
    const auto nodes = tree_nodes();
    const int levels = chosen_levels(code);
    for (int i = 1; i <= levels; ++i) {
        if (code[static_cast<std::size_t>(i - 1)] == ' ') continue;
        const auto upto = static_cast<std::size_t>(i);
        for (const Node& n : nodes) {
            const bool match = n.id2.substr(0, upto) == code.substr(0, upto) &&
                               (i == 4 ? n.id2[3] != ' ' : blank(n.id2.substr(upto, 4 - upto)));
            if (match) *names[i - 1] = n.model;
        }
    }

    ctx.folders_ok = true;
    ctx.refused.clear();
    ctx.common_frame = false;
    ctx.common_name.clear();
    if (rule.set_caption) ctx.caption = launcher_caption(ctx);
    try {
        const datastore::PathFolders f = datastore::path_folders(code);
        ctx.basedata = f.basedata;
        ctx.workdata = f.workdata;
        ctx.recipe = f.recipe;
        ctx.comndata = ctx.workdata;

        // The ordering launcher reads the common order folder and shows it;
        // the others read the day-report one, or the order one when no
        // day-report folder is configured at all.
        datastore::CommonQuery q;
        q.code = code;
        q.code_bytes = 5;
        const bool ordering =
            rule.common == RefreshRule::Common::order ||
            (rule.common == RefreshRule::Common::by_menu && ctx.menua == "menu2100");
        const bool frame = ordering && rule.common == RefreshRule::Common::by_menu;
        if (ordering) {
            q.kind = datastore::CommonKind::order;
        } else {
            q.kind = datastore::CommonKind::dayrep;
            q.fallback = datastore::CommonKind::order;
        }
        if (const auto c = datastore::common_folder(q)) {
            ctx.comndata = c->stored;
            if (frame) {
                ctx.common_frame = true;
                ctx.common_name = c->name;
            }
        }
        // The orders lie in the order folder, whichever folder the plans
        // are read from.
        ctx.reads_orders = ordering;
        ctx.orderdata = ctx.workdata;
        if (ordering) {
            ctx.orderdata = ctx.comndata;
        } else {
            datastore::CommonQuery oq;
            oq.code = code;
            oq.code_bytes = 5;
            oq.kind = datastore::CommonKind::order;
            if (const auto c = datastore::common_folder(oq)) ctx.orderdata = c->stored;
        }
    } catch (const datastore::RefusedName& e) {
        ctx.folders_ok = false;
        ctx.refused = e.name();
        ctx.workdata.clear();
        ctx.comndata.clear();
        ctx.orderdata.clear();
    }

    for (LauncherTab& t : ctx.tabs) t.mark = t.used() && code5(t.code) == code;
    return ctx.refused;
}

}  // namespace

std::int32_t tab_colour(int n) {
    // Light colours, so that the dish names stay readable on the bands.
    static constexpr int rgb[tab_count][3] = {
        {255, 236, 179}, {200, 230, 201}, {187, 222, 251}, {255, 205, 210}, {225, 190, 231},
        {178, 235, 242}, {255, 204, 153}, {220, 237, 160}, {209, 196, 233}, {215, 204, 200},
    };
    if (n < 1 || n > tab_count) return 0;
    const int* c = rgb[n - 1];
    return c[0] + c[1] * 256 + c[2] * 65536;
}

LauncherContext context_from_globals(std::string_view menua) {
    const auto& g = core::g();
    LauncherContext ctx;
    ctx.menua = std::string(menua);
    ctx.user = g.ldata(1);
    ctx.rest = g.ldata(2);
    ctx.lane = g.ldata(3);
    ctx.bld = g.ldata(4);
    ctx.term = g.ldata(5);
    ctx.id2 = code5(g.ldata(7));
    ctx.basedata = g.ldir(1);
    ctx.workdata = g.ldir(2);
    ctx.recipe = g.ldir(3);
    ctx.comndata = g.ldir(2);
    ctx.orderdata = g.ldir(2);
    ctx.reads_orders = ctx.menua == "menu2100";
    for (int n = 1; n <= tab_count; ++n) ctx.tab(n).colour = tab_colour(n);
    return ctx;
}

void build_tabs(LauncherContext& ctx) {
    for (int n = 1; n <= tab_count; ++n)
        ctx.tab(n) = LauncherTab{{}, std::string(5, ' '), tab_colour(n), false};
    const std::string code = code5(ctx.id2);
    const std::string current = code5(core::g().ldata(7));
    int j = std::max(1, chosen_levels(code));

    // A combined node is the selected record itself: its first unselected
    // sub-path tells how deep the tabs go.
    if (ctx.combined()) {
        xbase::Table& lc = lconfig();
        if (lc.seek(
                core::lconfig_key("g ", tree_name(), code.substr(0, static_cast<std::size_t>(j)))))
            j = std::max(1, chosen_levels(lc.str("id2")));
    }

    if (j == 1) {
        LauncherTab& t = ctx.tab(1);
        t.caption = rtrimmed(core::g().ldata(1));
        t.code = current;
        t.mark = true;
        return;
    }

    // The parent goes to tab 1, the paths of level j under it to the tab of
    // their digit + 1. Nodes deeper than level j are not siblings and get
    // no tab (they would take the tab of their level-j digit).
    const auto head = static_cast<std::size_t>(j - 1);
    for (const Node& n : tree_nodes()) {
        if (n.id2.substr(0, head) != current.substr(0, head)) continue;
        int tab = 0;
        if (blank(n.id2.substr(head, 4 - head))) {
            tab = 1;
        } else {
            if (!blank(n.id2.substr(head + 1, 3 - head))) continue;
            const char d = n.id2[head];
            if (d == ' ')
                tab = 1;
            else if (d >= '0' && d <= '9')
                tab = d - '0' + 1;
            else
                continue;
        }
        LauncherTab& t = ctx.tab(tab);
        t.caption = rtrimmed(n.model);
        t.code = n.id2;
    }
    for (LauncherTab& t : ctx.tabs) t.mark = t.used() && t.code == code;
}

bool refresh_context(LauncherContext& ctx, const RefreshRule& rule) {
    if (rule.close_screens) core::openclose();
    const std::string refused = resolve(ctx, rule);
    if (refused.empty()) return true;
    report_refused(refused);
    return false;
}

bool tab_click(LauncherContext& ctx, int n, const std::function<void()>& refill,
               const RefreshRule& rule, bool publish) {
    if (n < 1 || n > tab_count) return false;
    const LauncherTab& t = ctx.tab(n);
    const std::string target = code5(t.code);
    if (!t.used() || target == code5(ctx.id2)) return false;

    // The new path's names are checked before anything is switched, so that
    // a refused name leaves the launcher and the program where they were.
    LauncherContext probe = ctx;
    probe.id2 = target;
    if (const std::string refused = resolve(probe, rule); !refused.empty()) {
        report_refused(refused);
        return false;
    }

    ctx.id2 = target;
    if (publish) newdata7(ctx);
    if (!refresh_context(ctx, rule)) return false;
    if (refill) refill();
    if (publish) newdata8(ctx);
    for (LauncherTab& tab : ctx.tabs) tab.mark = false;
    ctx.tab(n).mark = true;
    return true;
}

void newdata7(const LauncherContext& ctx) {
    auto& g = core::g();
    g.ldata(7) = code5(ctx.id2);
    const std::string device = tree_name();
    xbase::Table& lc = lconfig();
    if (lc.seek(core::lconfig_key("g@", device))) lc.replace("id1", "g ");
    if (lc.seek(core::lconfig_key("g ", device, g.ldata(7)))) lc.replace("id1", "g@");
    lc.flush();
}

void newdata8(const LauncherContext& ctx) {
    if (!ctx.folders_ok) return;  // a refused path is never published
    auto& g = core::g();
    g.ldata(1) = ctx.user;
    g.ldata(2) = ctx.rest;
    g.ldata(3) = ctx.lane;
    g.ldata(4) = ctx.bld;
    g.ldata(5) = ctx.term;
    g.ldata(7) = code5(ctx.id2);
    g.ldir(1) = ctx.basedata;
    g.ldir(2) = ctx.workdata;
    g.ldir(3) = ctx.recipe;
    const auto& w = core::windows();
    if (w.main_window)
        if (QMainWindow* main = w.main_window())
            main->setWindowTitle(platform::to_qstring(core::working_caption(g.ldata(1), g.ldata(5))));
    if (w.fill_toolbar_boxes) w.fill_toolbar_boxes();
}

std::string launcher_title(std::string_view menua) {
    const std::string l = lang();
    std::string title;
    if (menua == "menu1100")
        title = core::changedefine("menu", "makemenu", "MakeMenu", K("식단짜기"), l);
    else if (menua == "menu2100")
        title = core::changedefine("menu", "ordering", "Ordering", K("발주하기"), l);
    else if (menua == "menu3100")
        title = core::changedefine("menu", "inoutput", "InOutput", K("입고출고"), l);
    else if (menua == "menu4240")
        title = core::changedefine("menu", "printinout", "Print-InOut", K("입출인쇄"), l);
    return rtrimmed(title);
}

std::string launcher_caption(const LauncherContext& ctx) {
    return launcher_title(ctx.menua) + "--" + rtrimmed(ctx.user) + "." + rtrimmed(ctx.rest) + "." +
           rtrimmed(ctx.lane) + "." + rtrimmed(ctx.bld);
}

}  // namespace launcher
