// The order sheet editor: the 300 day cells of a month (30 days, 10
// foodstuffs) committed one after another on a stock ledger of 40,000 rows
// over 180 days, where each foodstuff is carried on every day up to 150 days
// after the month; then the print button's roll-forward. Beside it, the same
// ledger rows written straight through the engine on a copy of the ledger:
// for each cell its receipt appended and its foodstuff's later carried rows
// rewritten by record number, then one pass reading and rewriting every row
// from the month's first day.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_ledger_term.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "ordering/order_sheet.h"
#include "ordering/period.h"
#include "ordering/posting.h"
#include "planning/ledger.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

constexpr int kSheetFoods = 10;
constexpr int kMonthDays = 30;
constexpr int kLedgerDays = kMonthDays + 150;
constexpr int kOthers = 150;  // other foodstuffs carried every day
constexpr int kMoved = 31;    // of them received and used each day
constexpr int kJune = 151;    // 1 June 2003, counted from 1 January

std::string day_of(int n) { return term::calendar_day_key(kJune + n); }

// 222 rows a day, balanced: every carried row is the previous day's close.
void fill_ledger(xbase::Table& t) {
    const std::string carried = xbase::to_cp949("이월"), meal = xbase::to_cp949("급식");
    for (int n = 0; n < kLedgerDays; ++n) {
        const std::string day = day_of(n);
        for (int f = 0; f < kSheetFoods; ++f)
            term::put(t, day, term::item_key(f), carried, 0, 0, 50, "");
        for (int i = 0; i < kOthers; ++i)
            term::put(t, day, term::item_key(kSheetFoods + i), carried, 0, 0, 100, "");
        for (int i = 0; i < kMoved; ++i) {
            const std::string& k = term::item_key(kSheetFoods + (i * 5 + n) % kOthers);
            term::put(t, day, k, "SCH0002", 2, 0, 0, "111");
            term::put(t, day, k, meal, 0, 2, 0, "1111 ");
        }
    }
}

// Cell (day n, foodstuff f): its quantity.
double quantity_of(int n, int f) { return 1.0 + (n + f) % 4; }

void run_order_sheet_bench(const fs::path& dir) {
    platform::set_program_folder(dir);
    core::g().reset();
    NoDialogs none("order sheet");
    platform::DialogService* before = platform::set_dialogs(&none);
    const OrderFolders folders = make_order_folders(dir);
    const fs::path &base = folders.base, &work = folders.work, &tempx = folders.tempx,
                   &bare = folders.bare;
    auto& areas = xbase::WorkAreas::global();
    fill_catalogue_table(base, Folder::base, "sfdbf5", "sfdbf5", [](xbase::Table& t) {
        for (int f = 0; f < kSheetFoods; ++f) {
            t.append_blank();
            term::put_key(t, term::item_key(f));
            t.replace("uprice", 1000.0 + f);
        }
    });
    // The month holds one order row of each foodstuff on its first day.
    fill_catalogue_table(work, Folder::work, "ctdfood", "ctdfood", [](xbase::Table& t) {
        for (int f = 0; f < kSheetFoods; ++f) {
            t.append_blank();
            t.replace("ym", day_of(0).substr(0, 6));
            term::put_date(t, day_of(0));
            term::put_key(t, term::item_key(f));
            t.replace("order", 1.0);
            t.replace("price", 1000.0 + f);
        }
    });
    fill_catalogue_table(work, Folder::work, "sfdbf4", "sfdbf4", fill_ledger);
    fill_catalogue_table(work, Folder::work, "sfdbf41", "sfdbf41", [](xbase::Table& t) {
        for (int i = 0; i < kSheetFoods + kOthers; ++i) {
            t.append_blank();
            term::put_key(t, term::item_key(i));
            term::put_date(t, day_of(kLedgerDays - 1));
            t.replace("stock", i < kSheetFoods ? 50.0 : 100.0);
            t.replace("ssort", "5");
            t.replace("psort", "p");
        }
    });
    make_catalogue_table(work, Folder::work, "sfdbf22");
    for (const char* t : {"ctym1", "ctym2", "ctym3", "huncstmr1", "ctdfood1", "sfdbf42", "sfdbf43",
                          "sfrep141", "mdn", "mdn1"})
        datastore::make_catalogue_template(tempx, t);
    // The bare side works on a copy of the ledger as it stands before the commits.
    for (const char* ext : {".dbf", ".cdx"})
        fs::copy_file(work / (std::string("sfdbf4") + ext), bare / (std::string("sfdbf4") + ext));

    auto& g = core::g();
    g.tdata(7) = std::string("1111 ");
    g.tdir(1) = base.string() + "/";
    g.tdir(2) = work.string() + "/";
    g.tdir(3) = "sfdbf";
    g.tdir(4) = work.string() + "/";
    const std::string first = day_of(0), last = day_of(kMonthDays - 1);
    const core::ScreenArgs args{std::string("bench"), 2.0, first.substr(0, 6), first, last,
                                std::string()};
    ordering::OrderPeriod p = ordering::screen_values(args);
    ordering::open_screen_tables(p);
    ordering::open_period_tables(p);
    ordering::init2(p);
    g.tdata(7) = p.id2;
    g.tdir(1) = p.basedata;
    g.tdir(2) = p.workdata;
    g.tdir(3) = p.recipe;
    g.tdir(4) = p.comndata;
    ordering::OrderSheet s = ordering::sheet_values(args);
    ordering::initw(s);
    ordering::new42(s);
    if (s.page2 != 2) {
        std::fprintf(stderr, "order sheet bench: %d pages, not 2\n", s.page2);
        std::exit(1);
    }

    // Day by day, the foodstuffs of page 1 then the one of page 2.
    const double commits = seconds([&] {
        for (int n = 0; n < kMonthDays; ++n)
            for (int f = 0; f < kSheetFoods; ++f) {
                const int page = f / ordering::sheet_columns + 1;
                if (s.page1 != page) ordering::go_page(s, page);
                if (!ordering::commit_day_cell(s, day_of(n), f % ordering::sheet_columns + 1,
                                               quantity_of(n, f))) {
                    std::fprintf(stderr, "order sheet bench: cell %d/%d not stored\n", n, f);
                    std::exit(1);
                }
            }
    });
    const double roll = seconds([&] { ordering::new41(s.p); });
    auto& ledger = areas.get("sfdbf4");
    const std::uint32_t rows_after = ledger.record_count();
    // The month's last cell shows in the stock of the ledger's last day.
    double closing = 0;
    for (ledger.set_order("sfdbf4"), ledger.go_top(); !ledger.eof(); ledger.skip(1))
        if (!ledger.deleted() && ledger.str("foodstuffs") == term::item_key(0).substr(0, 20) &&
            planning::row_kind(ledger.str("smemo")) == planning::RowKind::carried)
            closing = ledger.num("stock");
    double expected = 50;
    for (int n = 0; n < kMonthDays; ++n) expected += quantity_of(n, 0);

    // Bare: the carried rows of each foodstuff, by record, in date order.
    auto copy = xbase::Table::open(bare / "sfdbf4.dbf", xbase::OpenMode::shared);
    copy->set_order("sfdbf4");
    std::map<std::string, std::vector<std::pair<std::string, std::uint32_t>>> carried;
    for (copy->go_top(); !copy->eof(); copy->skip(1)) {
        if (planning::row_kind(copy->str("smemo")) != planning::RowKind::carried) continue;
        carried[copy->str("foodstuffs")].push_back(
            {copy->str("yyyy") + copy->str("mm") + copy->str("dd"), copy->recno()});
    }
    std::vector<double> stock(kSheetFoods, 50);
    const double bare_commits = seconds([&] {
        for (int n = 0; n < kMonthDays; ++n)
            for (int f = 0; f < kSheetFoods; ++f) {
                const std::string day = day_of(n), &key = term::item_key(f);
                const double q = quantity_of(n, f);
                term::put(*copy, day, key, "", q, 0, 0, "111");
                stock[f] += q;
                for (const auto& [date, rec] : carried[key.substr(0, 20)]) {
                    if (date <= day) continue;
                    copy->go(rec);
                    copy->replace("stock", stock[f]);
                }
                copy->flush();
            }
    });
    const double bare_roll = seconds([&] {
        double sink = 0;
        for (copy->seek_near(first); !copy->eof(); copy->skip(1)) {
            sink += copy->num("stock") + copy->num("input") - copy->num("output") +
                    static_cast<double>(copy->str("foodstuffs").size());
            copy->replace("stock", copy->num("stock"));
        }
        copy->flush();
        if (sink < -1e12) std::printf("%f\n", sink);
    });

    auto line = [](const char* what, double ours, double plain) {
        std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 3)\n", what, ours,
                    plain, plain > 0 ? ours / plain : 0.0);
    };
    std::printf("%-44s %9.3f s   (%u ledger rows before, %u after)\n",
                "bare: receipts, later carried rows, one pass", bare_commits + bare_roll,
                copy->record_count() - kMonthDays * kSheetFoods, rows_after);
    line("commit 300 day cells of a month", commits, bare_commits);
    line("then the print button's roll-forward", roll, bare_roll);
    line("both", commits + roll, bare_commits + bare_roll);
    std::printf("%-44s %9.3f     (%s)\n", "closing stock of the first foodstuff", closing,
                closing == expected ? "as committed" : "unexpected");
    std::fflush(stdout);
    copy.reset();
    areas.close_all();
    platform::set_dialogs(before);
}

const bool added = add_bench("order sheet", run_order_sheet_bench);

}  // namespace
}  // namespace bench
