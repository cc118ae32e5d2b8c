// The order e-mail data file of a month of 2,000 order lines of all
// suppliers (read from the order lines table in date and key order, each
// foodstuff's remark sought in the master), beside writing the same lines,
// formatted alike, from memory with plain buffered output.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "orderdocs/webmail.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kLines = 2000;
constexpr int kFoodstuffs = 150;
constexpr int kSuppliers = 20;

// One order line as the bare side keeps it. key joins the foodstuff name (20 bytes), std1 (10),
// std2 (10) and unit (4), 44 bytes in all, and both the table fields and the written file are cut
// from it by those offsets.
struct Line {
    std::string yyyy, mm, dd, key, code;
    double order, price;
};

// For f = 7 the name is two Korean characters of two bytes each in code page 949 plus "007", so 7
// bytes padded to 20. std2 is ten blanks.
std::string food_key(int f) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d", f);
    return xbase::pad_bytes(xbase::to_cp949("식품") + name, 20) + xbase::pad_bytes("std", 10) +
           std::string(10, ' ') + xbase::pad_bytes("kg", 4);
}

// Foodstuffs whose number divides by 3 get a blank remark, the others a text such as "note7", so
// both cases occur in the file.
std::string remark(int f) { return xbase::pad_bytes(f % 3 ? "note" + std::to_string(f) : "", 10); }

// Right-aligns the number: 1.5 with width 12 and 3 decimals becomes seven blanks and "1.500".
std::string number(double v, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

// The same file with an ofstream, from lines already in order and remarks
// already known.
void bare_write(const std::vector<Line>& lines, const std::vector<std::string>& remarks,
                const fs::path& file) {
    // Binary mode keeps the written CR LF pairs exactly as they stand.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[WebMailData]\r\n" << xbase::to_cp949("Title=Morva95발주내역;") << "\r\n";
    out << "From/To=institution;" << xbase::pad_bytes("supplier", 20) << ";\r\n";
    out << xbase::to_cp949("Term=[2003.05.01.목~31.토];") << "\r\n";
    int n = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // The counter is raised before it is written, so numbering starts at Line1 and n ends as
        // the line count. remarks[i] must belong to lines[i]; the caller sorts both alike.
        out << "Line" << ++n << "=" << l.yyyy << ";" << l.mm << ";" << l.dd << ";"
            << l.key.substr(0, 20) << ";" << l.key.substr(20, 10) << ";" << l.key.substr(30, 10)
            << ";" << l.key.substr(40, 4) << ";" << number(l.order, 12, 3) << ";"
            << number(l.price, 15, 2) << ";" << remarks[i] << ";\r\n";
    }
    char count[16];
    std::snprintf(count, sizeof count, "%5d", n);
    out << "Lines=" << count << ";\r\n";
}

void run_webmail_bench(const fs::path& scratch) {
    using datastore::Folder;
    platform::set_program_folder(scratch);
    auto& areas = xbase::WorkAreas::global();
    areas.close_all();
    auto& g = core::g();
    g.reset();
    const fs::path tempx = scratch / "tempx", base = scratch / "basedata";
    fs::create_directories(tempx);
    for (const char* name : {"ctdfood1", "huncstmr1"})
        datastore::make_catalogue_template(tempx, name);
    fill_catalogue_table(base, Folder::base, "sfdbf5", "sfdbf5", [](xbase::Table& m) {
        for (int f = 0; f < kFoodstuffs; ++f) {
            m.append_blank();
            // std2 is not filled in below: the key has blanks there, and so has a freshly appended
            // record.
            const std::string k = food_key(f);
            m.replace("foodstuffs", k.substr(0, 20));
            m.replace("std1", k.substr(20, 10));
            m.replace("unit", k.substr(40, 4));
            m.replace("branch2", remark(f));
        }
        m.flush();
    });
    areas.use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
    auto& suppliers =
        areas.use(tempx, "huncstmr1", "huncstmr1", xbase::OpenMode::exclusive, "ctn1");
    suppliers.append_blank();
    suppliers.replace("ctcode4", "SCH0001");
    suppliers.replace("ctname1", "supplier");
    suppliers.flush();
    auto& lines = areas.use(tempx, "ctdfood1", "ctdfood1", xbase::OpenMode::exclusive, "ctdf1y");
    std::vector<Line> kept;
    std::vector<std::string> remarks;
    for (int i = 0; i < kLines; ++i) {
        char dd[4];
        std::snprintf(dd, sizeof dd, "%02d", 1 + i % 31);
        // 7 and 150 share no factor, so the step visits all 150 foodstuffs before one comes again,
        // and the lines do not arrive in key order.
        const int f = (i * 7) % kFoodstuffs;
        char code[8];
        std::snprintf(code, sizeof code, "SCH%04d", 1 + i % kSuppliers);
        // Line i = 45, for example, falls on day 15 with foodstuff 315 % 150 = 15, supplier
        // SCH0006, order 1 + 5 * 0.5 = 3.5 and price 1045.
        Line l{"2003", "05", dd, food_key(f), code, 1 + (i % 40) * 0.5, 1000.0 + i};
        lines.append_blank();
        lines.replace("yyyy", l.yyyy);
        lines.replace("mm", l.mm);
        lines.replace("dd", l.dd);
        lines.replace("foodstuffs", l.key.substr(0, 20));
        lines.replace("std1", l.key.substr(20, 10));
        lines.replace("std2", l.key.substr(30, 10));
        lines.replace("unit", l.key.substr(40, 4));
        lines.replace("ctcode4", l.code);
        lines.replace("order", l.order);
        lines.replace("price", l.price);
        kept.push_back(l);
        remarks.push_back(remark(f));
    }
    lines.flush();
    // The bare side gets them in the order the table gives them.
    std::vector<std::size_t> order(kept.size());
    // Positions are sorted instead of lines, so that one result can rearrange the lines and their
    // remarks together.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Year and month are the same throughout, so day and key are enough. No two lines tie: day and
    // foodstuff repeat together only after 31 * 150 = 4,650 lines, more than are made.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(kept[a].dd, kept[a].key) < std::tie(kept[b].dd, kept[b].key);
    });
    std::vector<Line> sorted;
    std::vector<std::string> sorted_remarks;
    for (std::size_t i : order) {
        sorted.push_back(kept[i]);
        sorted_remarks.push_back(remarks[i]);
    }

    // bare_write has this institution and the term below as fixed text, so a change here must be
    // made there as well.
    g.ldata(1) = "institution";
    g.pdata(1, 6) =
        std::string("[2003.05.01.") + xbase::to_cp949("목") + "~31." + xbase::to_cp949("토") + "]";
    g.tdata(4) = 1.0;
    g.tdata(5) = 1.0;
    fs::path written = orderdocs::writetext("bench.txt");  // once before timing
    std::vector<double> ours, bare;
    // The two sides take turns, so a slow spell of the machine is likely to touch both.
    for (int run = 0; run < 7; ++run) {
        ours.push_back(seconds([&] { written = orderdocs::writetext("bench.txt"); }));
        bare.push_back(seconds([&] { bare_write(sorted, sorted_remarks, scratch / "bare.txt"); }));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    // With seven sorted times, index 3 is the median, which a single slow run does not shift.
    const double o = ours[ours.size() / 2], b = bare[bare.size() / 2];
    std::printf("%-44s %9.6f s   bare  %9.6f s   ratio %6.2f (aim: at most 2; medians of 7)\n",
                "order e-mail data file, 2,000 lines", o, b, o / b);
    // The sizes are shown for the reader to compare; nothing here checks them.
    std::printf("%-44s %9ju bytes, bare %ju bytes\n", "data file",
                static_cast<std::uintmax_t>(fs::file_size(written)),
                static_cast<std::uintmax_t>(fs::file_size(scratch / "bare.txt")));
    areas.close_all();
}

const bool added = add_bench("webmail", run_webmail_bench);

}  // namespace
}  // namespace bench
