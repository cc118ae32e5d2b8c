// The stock journal's spreadsheet export of 2,000 items (the work table of
// the export rows filled, then the text file written), beside writing the
// same lines, formatted alike, with plain buffered output.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/setup_context.h"
#include "planning/ledger.h"
#include "planning/stock_prints.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Fills a work table with made-up items and times the export over it, then has a plain writer lay
// out the same items as text. The items travel two ways: as rows of a table in the shared work
// areas, and as a sorted vector handed straight to the plain writer. The program folder, work
// areas and globals are process-wide, so they are set and cleared before any table is opened.
// Registration happens while the program's statics are initialised.
constexpr int kItems = 2000;

struct Item {
    std::string name, unit, ssort;
    double instock, input, output;
};

// The figures follow from i alone, so each run exports the same items. Item 4, for example, is in
// class 5, counted in 개, with 5.0 in stock, 8.0 in and nothing out. Stock is 0 only at multiples
// of 50, where output is 1.5, so no item is blank.
Item item_of(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", i);
    const char* classes[] = {"1", "5", "7"};
    return {xbase::to_cp949("품목") + buf,
            i % 4 ? "kg" : xbase::to_cp949("개"),
            classes[i % 3],
            (i % 50) * 1.25,
            (i % 3) ? (i % 17) * 2.0 : 0.0,
            (i % 5) ? 0.0 : 1.5};
}

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Right-aligned with three decimals: fixed(1.25, 12) is seven blanks and 1.250. The width is a
// minimum, so a longer number shifts the columns after it.
std::string fixed(double v, int width) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%*.3f", width, v);
    return buf;
}

// The same file with an ofstream: the rows placed and formatted the same way
// from items already in class order.
void bare_export(const std::vector<Item>& sorted, const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << " title,institution,2003.05.07\r\n";
    // Holds the formatted left half of a line until its partner comes. Empty means that the next
    // item starts a new line.
    std::string left;
    std::size_t rows = 0;
    auto half = [](const Item& it) {
        std::string text = xbase::pad_bytes(it.name, 14);
        if (it.unit != "kg") text += ":" + xbase::pad_bytes(it.unit, 4);
        return xbase::pad_bytes(text, 26) + "," + fixed(it.instock, 15) + "," +
               fixed(it.input, 12) + "," + fixed(it.output, 12) + "," +
               fixed(it.instock + it.input - it.output, 15);
    };
    const std::string blank = std::string(26, ' ') + "," + std::string(15, ' ') + "," +
                              std::string(12, ' ') + "," + std::string(12, ' ') + "," +
                              std::string(15, ' ');
    std::string cls;
    for (const Item& it : sorted) {
        // A line holds items of one class, so a class change closes a half-filled line with a
        // blank right half. At the first item cls differs too, but left is empty and nothing is
        // written. The 2,000 items split 667, 667 and 666, giving 334 + 334 + 333 = 1,001 lines.
        if (it.ssort != cls && !left.empty()) {
            out << ' ' << left << ", " << blank << "\r\n";
            left.clear();
            ++rows;
        }
        cls = it.ssort;
        if (left.empty()) {
            left = half(it);
        } else {
            out << ' ' << left << ", " << half(it) << "\r\n";
            left.clear();
            ++rows;
        }
    }
    if (!left.empty()) {
        out << ' ' << left << ", " << blank << "\r\n";
        ++rows;
    }
    for (; rows < 55; ++rows) out << ' ' << blank << ", " << blank << "\r\n";
}

void run_stock_export_bench(const fs::path& scratch) {
    platform::set_program_folder(scratch);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    core::g().reset();
    const fs::path tempx = scratch / "tempx";
    fs::create_directories(tempx);
    for (const char* name : {"sfdbf4c", "sfrep4"}) datastore::make_catalogue_template(tempx, name);
    auto& list = areas.use(tempx, "sfdbf4c", "sfdbf4c", xbase::OpenMode::exclusive, "sfdbf4c");
    areas.use(tempx, "sfrep4", "sfrep4", xbase::OpenMode::exclusive);
    std::vector<Item> items;
    for (int i = 0; i < kItems; ++i) {
        const Item it = item_of(i);
        items.push_back(it);
        list.append_blank();
        list.replace("foodstuffs", it.name);
        list.replace("unit", it.unit);
        list.replace("instock", it.instock);
        list.replace("input", it.input);
        list.replace("output", it.output);
        list.replace("outstock", it.instock + it.input - it.output);
        list.replace("ssort", it.ssort);
        list.replace("psort", "p");
    }
    list.flush();
    std::vector<Item> sorted = items;
    // The numbers in the names are padded to four digits, so byte order is number order within a
    // class.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) {
        return a.ssort != b.ssort ? a.ssort < b.ssort : a.name < b.name;
    });
    // Only the items the export takes: moved or in stock.
    std::erase_if(
        sorted, [](const Item& it) { return it.instock == 0 && it.input == 0 && it.output == 0; });

    planning::StockPrintContext ctx;
    ctx.window = {"20030507", "1111 ", "menu3100"};
    ctx.ymd8 = "24";
    fs::path written;
    planning::write_journal_export(ctx);  // once before timing: files and tables warm
    // Start values above any expected time, so that the first run replaces them. The smallest of
    // five runs is kept, as other load only adds time.
    double ours = 1e9, bare = 1e9;
    for (int run = 0; run < 5; ++run) {
        ours = std::min(ours, seconds([&] { written = planning::write_journal_export(ctx); }));
        bare = std::min(bare, seconds([&] { bare_export(sorted, scratch / "bare.txt"); }));
    }
    std::printf("%-44s %9.6f s   bare  %9.6f s   ratio %6.2f (aim: at most 2)\n",
                "journal export, 2,000 items", ours, bare, ours / bare);
    std::printf("%-44s %9ju bytes, bare %ju bytes\n", "export file",
                static_cast<std::uintmax_t>(fs::file_size(written)),
                static_cast<std::uintmax_t>(fs::file_size(scratch / "bare.txt")));
    areas.close_all();
}

const bool added = add_bench("stock_export", run_stock_export_bench);

}  // namespace
}  // namespace bench
