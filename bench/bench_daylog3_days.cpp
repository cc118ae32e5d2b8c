// The saved days of a plain work path's daily log: a term of 180 school
// days, each saved as its 8 header records and a sheet of 39 rows through
// the log's save, then every day loaded again. Beside it, in the same run,
// the same records appended to a table of the same layout and read back by
// the day's key with the engine alone.

#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "mealreports/daily_log3.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

// Times saving and loading when no log has to be built: one made-up header and sheet are put into
// shared state, and each day stores that same content under its own date. Loading then goes over
// the same dates. The records for the bare pass come from the log's own block(), taken after both
// timed loops, so the two ways write the same kind of text. The tables have to be opened and the
// sheet written before the first save.
constexpr int kDays = 180;
constexpr int kSheetRows = 39;
constexpr int kRecords = 8 + kSheetRows;

// A sheet as a build leaves it: units row, lines, blank rows, the total and
// the recommended line.
std::vector<mealreports::LogRow> sheet() {
    // Rows start blank. Index 0 gets the units, 1 to 29 the lines, 30 to 36 stay as constructed
    // and 37 gets the total.
    std::vector<mealreports::LogRow> rows(kSheetRows);
    rows[0].set(1, "kg");
    rows[0].set(2, "g");
    for (int r = 1; r < 30; ++r) {
        rows[static_cast<std::size_t>(r)].set(0, xbase::to_cp949("식품") + std::to_string(r));
        // Field 0 holds the name, so figures start at 1. They vary by row and field: row 4, field
        // 2 is 4 * 1.25 + 2 = 7.
        for (int f = 1; f < mealreports::log_fields; ++f)
            rows[static_cast<std::size_t>(r)].set(f, mealreports::str_figure(r * 1.25 + f, 10));
    }
    rows[kSheetRows - 2].set(0, mealreports::total_label());
    for (int f = 1; f < mealreports::log_fields; ++f)
        rows[kSheetRows - 2].set(f, mealreports::str_figure(100 + f, 10));
    return rows;
}

void run_daylog3_days_bench(const fs::path& root) {
    const fs::path dir = root / "daylog3_days";
    platform::set_program_folder(dir);
    core::g().reset();
    auto& areas = xbase::WorkAreas::global();
    // Areas left from an earlier benchmark are closed before the folder is deleted, since on
    // Windows a file still open cannot normally be removed.
    areas.close_all();
    fs::remove_all(dir);
    const fs::path work = dir / "workdata", tempx = dir / "tempx", bare = dir / "bare";
    for (const auto& f : {work, tempx, bare}) fs::create_directories(f);
    make_catalogue_table(work, Folder::work, "sfrep3");
    make_catalogue_table(bare, Folder::work, "sfrep3");
    for (const char* name : {"sfrep31", "sfrep311", "sfrep312", "sfrep32"})
        datastore::make_catalogue_template(tempx, name);
    const std::vector<std::string> days = school_days(kDays);

    auto& g = core::g();
    // save() and block() take no arguments, so what goes into the header records has to be in
    // place beforehand, here in the shared pdata grid, which takes text and numbers alike.
    g.pdata(1, 1) = xbase::to_cp949("급식일지");
    g.pdata(1, 7) = xbase::to_cp949("밥  국  김치  나물  과일");
    g.pdata(1, 10) = xbase::to_cp949("본관식당");
    for (std::size_t c = 1; c <= 10; ++c) {
        g.pdata(2, c) = xbase::to_cp949("구분") + std::to_string(c);
        g.pdata(4, c) = std::to_string(c) + xbase::to_cp949("학년");
        // Each cell gets its own number: column 3, row 5 holds 10 * 3 + 5 = 35.
        for (std::size_t r = 5; r <= 7; ++r) g.pdata(r, c) = static_cast<double>(10 * c + r);
    }
    for (std::size_t c = 1; c <= 8; ++c) g.pdata(3, c) = static_cast<double>(c * 100);
    areas.use(work, "sfrep3", mealreports::log_saved_alias, xbase::OpenMode::shared, "r3");
    mealreports::open_log_tables();
    // Comes after open_log_tables has opened the sheet's tables. The save loop writes no other
    // sheet, so all 180 days start from this one.
    mealreports::write_sheet(sheet());
    mealreports::DailyLog log;
    log.id2 = "1111 ";
    log.workdata = work.string() + "/";
    log.man = 300;
    for (std::size_t k = 0; k < mealreports::log_nutrients; ++k)
        log.fields[k] = "n" + std::to_string(k);

    const double saved = seconds([&] {
        for (const auto& d : days) {
            log.ymd1 = d;
            // The date sits both in the log's ymd1 and in this cell, and the two change together.
            // The table starts empty, so the saves add new blocks rather than replace old ones.
            g.pdata(1, 8) = d;
            log.save();
        }
    });
    std::size_t loaded_rows = 0;
    const double loaded = seconds([&] {
        for (const auto& d : days) {
            log.ymd1 = d;
            // Rows count only when mrep3 reports success, and they are asked for before the next
            // day is loaded. If every day brings back its 39 rows, the sum is 180 * 39 = 7,020.
            if (log.mrep3()) loaded_rows += static_cast<std::size_t>(mealreports::log_sheet_rows());
        }
    });

    // The same records straight through the engine.
    std::vector<std::vector<std::string>> records;
    // A block row lists its cells as pairs of field index and text. They are spread over a
    // full-width vector here, outside the timer, so a field without a pair becomes empty text and
    // the bare pass writes every field of every record.
    for (const mealreports::BlockRow& r : log.block()) {
        std::vector<std::string> cells(mealreports::log_fields);
        for (const auto& [i, text] : r.cells) cells[static_cast<std::size_t>(i)] = text;
        records.push_back(std::move(cells));
    }
    auto out = xbase::Table::open(bare / "sfrep3.dbf", xbase::OpenMode::shared);
    // With this order active, the appended records can be found again by a seek on fn.
    out->set_order("r3");
    const double plain_saved = seconds([&] {
        for (const auto& d : days) {
            for (const auto& cells : records) {
                out->append_blank();
                out->replace("fn", d);
                for (std::size_t i = 0; i < cells.size(); ++i)
                    out->replace(mealreports::log_field_names[i], cells[i]);
                // Flushed per record and not per day, so the bare time includes a flush for each
                // record.
                out->flush();
            }
        }
    });
    std::size_t sink = 0;
    // The walk stops when fn changes, so it relies on order r3 keeping a day's records together.
    // Adding up the text lengths makes the reads count.
    const double plain_loaded = seconds([&] {
        for (const auto& d : days)
            for (bool hit = out->seek(d); hit && !out->eof() && out->str("fn") == d; out->skip(1))
                for (const char* f : mealreports::log_field_names) sink += out->str(f).size();
    });
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n",
                "daily log: 180 days saved (8 + 39 rows)", saved, plain_saved,
                plain_saved > 0 ? saved / plain_saved : 0.0);
    std::printf("%-44s %9.3f s   bare  %9.3f s   ratio %6.2f (aim: within 2)\n",
                "daily log: 180 saved days loaded", loaded, plain_loaded,
                plain_loaded > 0 ? loaded / plain_loaded : 0.0);
    std::printf("%-44s %9u rows, %zu sheet rows loaded\n", "saved log rows",
                areas.get(mealreports::log_saved_alias).record_count(), loaded_rows);
    // Zero would mean that no seek found a record with text, and the bare loading time would then
    // measure nothing.
    if (sink == 0) std::printf("nothing read\n");
    std::fflush(stdout);
    areas.close_all();
}

const bool added = add_bench("daylog3-days", run_daylog3_days_bench);

}  // namespace
}  // namespace bench
