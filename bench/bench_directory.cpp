// The supplier directory's search and the postal picker's quick search:
// three terms joined by "and" and "or" over 10,000 companies, in the list's
// order (tag ctn131), up to the rows the list shows and the first of them;
// and the quick search over 40,000 flattened addresses in code order. Each
// beside a bare scan of the same table in the same order that reads the same
// fields through the engine and compares them with a plain find.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_fixture.h"
#include "bench_registry.h"
#include "core/globals.h"
#include "ordering/directory.h"
#include "ordering/postal.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using datastore::Folder;

// Compares two searches of the ordering code with hand-written scans of the same open table. Each
// table is filled with generated rows, opened in the order of its list and searched both ways; the
// record numbers found are then compared and a difference is printed. Every run goes through
// timed, which repeats the work and keeps the median, so a closure has to rebuild its result from
// nothing each time. The first table is closed before the second is made.
constexpr int kCompanies = 10000;
constexpr int kRegions = 20, kDistricts = 40, kLocalities = 50;  // 40,000 addresses
constexpr int kRuns = 9;

// Table text is in code page 949 while the literals here are UTF-8, so Korean text that is stored
// or searched for goes through this first; a byte-wise find would miss it otherwise.
std::string cp(const char* utf8) { return xbase::to_cp949(utf8); }

// Takes a copy, so sorting leaves the caller's list alone. With nine values the result is the
// fifth smallest, index 4. An even count would give the upper of the two middle ones, and the list
// must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median lets one slow run, such as a first one with cold caches, pass without moving the
// figure.
double timed(const std::function<void()>& work) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) runs.push_back(seconds(work));
    return median(runs);
}

// A bare time of zero prints a ratio of 0.00 instead of dividing by it.
void line(const char* what, double ours, double bare, std::size_t rows) {
    std::printf("%-44s %9.4f s   bare  %9.4f s   ratio %6.2f (aim: within 1.5), %zu rows\n",
                what, ours, bare, bare > 0 ? ours / bare : 0.0, rows);
    std::fflush(stdout);
}

void run_directory_bench(const fs::path& dir) {
    platform::set_program_folder(dir);
    core::g().reset();
    const fs::path base = dir / "basedata";
    auto& areas = xbase::WorkAreas::global();

    const std::string cities[] = {cp("서울특별시"), cp("부산광역시"), cp("대구광역시"),
                                  cp("인천광역시"), cp("경기도")};
    const std::string owners[] = {"Kim", "lee", "PARK", cp("최"), "jung"};
    fill_catalogue_table(base, Folder::base, "huncstmr", "huncstmr", [&](xbase::Table& t) {
        for (int i = 0; i < kCompanies; ++i) {
            t.append_blank();
            t.replace("ctname1", cp("상사") + std::to_string(10000 + i));
            t.replace("ctname2", cp("상사") + std::to_string(i % 100));
            // Owner and city both turn on i % 5, so the Kim companies are exactly the Seoul ones,
            // 2,000 of 10,000. Kim occurs in one spelling only, which lets the bare scan use a
            // case-sensitive find although the search term is in lower case.
            t.replace("ctname3", owners[i % 5] + std::to_string(i % 37));
            t.replace("ctcode1", std::to_string(100000 + i));
            t.replace("cttel1", i % 3 ? "02" : "031");
            // Some rows match by telephone only: i = 4551 is a lee in Busan but gets 651-5551,
            // which holds 555.
            t.replace("cttel2", std::to_string(500 + i % 400) + "-" + std::to_string(1000 + i));
            t.replace("ctpos", std::to_string(100 + i % 900) + "-" + std::to_string(100 + i % 7));
            t.replace("ctadress", cities[i % 5] + " " + cp("중앙로 ") + std::to_string(i % 250));
            t.replace("ctcode4", i % 2 ? "SCH" + std::to_string(1000 + i % 9000) : "BA00001");
        }
    });
    auto& companies = areas.use(base, "huncstmr", "huncstmr", xbase::OpenMode::shared, "ctn131");

    // (name holds "KIM" and the address "서울") or the telephone holds "555".
    using namespace ordering::directory;
    // The joins give (name and address) or telephone, the same grouping the bare scan writes out
    // with brackets. The first term has nothing before it to join.
    const Condition condition = {make_term(Kind::name, "kim"),
                                 make_term(Kind::address, cp("서울"), Join::and_),
                                 make_term(Kind::telephone, "555", Join::or_)};
    std::vector<std::uint32_t> shown;
    const double ours = timed([&] {
        shown.clear();
        // Built inside the timed work, so any preparation the matcher needs is part of the
        // measured time.
        const Matcher match(condition, companies);  // as the directory's list applies it
        for (companies.go_top(); !companies.eof(); companies.skip(1))
            if (match(companies)) shown.push_back(companies.recno());
        // Ends on the first row found. front() must not be called on an empty result, hence the
        // test.
        if (!shown.empty()) companies.go(shown.front());
    });
    std::vector<std::uint32_t> bare_rows;
    const std::string seoul = cp("서울");
    // Field numbers are looked up once, outside the timer, so the bare loop spends nothing on
    // finding fields by name.
    const int n1 = companies.field_index("ctname1"), n2 = companies.field_index("ctname2"),
              n3 = companies.field_index("ctname3"), ad = companies.field_index("ctadress"),
              t1 = companies.field_index("cttel1"), t2 = companies.field_index("cttel2"),
              po = companies.field_index("ctpos");
    const double bare = timed([&] {
        bare_rows.clear();
        for (companies.go_top(); !companies.eof(); companies.skip(1)) {
            const std::string name = companies.str(n1) + companies.str(n2) + companies.str(n3);
            // The ctpos text is searched along with the two telephone fields, so 555 in it is a
            // hit too.
            const std::string tel = companies.str(t1) + companies.str(t2) + companies.str(po);
            const bool kim = name.find("Kim") != std::string::npos;
            if ((kim && companies.str(ad).find(seoul) != std::string::npos) ||
                tel.find("555") != std::string::npos)
                bare_rows.push_back(companies.recno());
        }
        if (!bare_rows.empty()) companies.go(bare_rows.front());
    });
    line("directory: 3 terms over 10,000 companies", ours, bare, shown.size());
    // Both scans follow the same tag, so the vectors have to agree in order as well as in content.
    // A difference is reported and the run goes on.
    if (shown != bare_rows)
        std::printf("%-44s the two scans disagree (%zu and %zu rows)\n", "", shown.size(),
                    bare_rows.size());
    areas.close("huncstmr");

    // The flattened postal list as the set-up builds it.
    fill_catalogue_table(base, Folder::base, "adposddd", "adposddd", [&](xbase::Table& t) {
        for (int a = 0; a < kRegions; ++a)
            for (int b = 0; b < kDistricts; ++b)
                for (int c = 0; c < kLocalities; ++c) {
                    char code[16];
                    // The first part runs from 100 to 100 + 19 * 40 + 39 = 899, so it keeps three
                    // digits and differs for each region and district: region 1, district 2 is
                    // 142. The rows are thus appended in code order already.
                    std::snprintf(code, sizeof code, "%03d-%03d", 100 + a * 40 + b, c);
                    t.append_blank();
                    t.replace("posnum", code);
                    t.replace("ddd", "0" + std::to_string(2 + a));
                    t.replace("adress", cp("지역") + std::to_string(a) + " " + cp("구") +
                                            std::to_string(b) + " " + cp("동") +
                                            std::to_string(c));
                }
    });
    auto& flat = areas.use(base, "adposddd", "adposddd", xbase::OpenMode::shared, "adpd");
    // The text names no region and may stop inside a number. In district 17 it fits 동4 and 동40 to
    // 동49, 11 localities, and the bare find meets them in each of the 20 regions, 220 rows.
    const std::string typed = cp("구17 동4");  // 11 of 40,000
    std::vector<std::uint32_t> found;
    const double quick = timed([&] { found = ordering::postal::find_addresses(flat, typed); });
    std::vector<std::uint32_t> bare_found;
    const int adress = flat.field_index("adress");
    // Unlike the bare company scan, this one only collects record numbers and does not go back to
    // the first.
    const double bare_quick = timed([&] {
        bare_found.clear();
        for (flat.go_top(); !flat.eof(); flat.skip(1))
            if (flat.str(adress).find(typed) != std::string::npos)
                bare_found.push_back(flat.recno());
    });
    line("postal quick search over 40,000 addresses", quick, bare_quick, found.size());
    if (found != bare_found)
        std::printf("%-44s the two scans disagree (%zu and %zu rows)\n", "", found.size(),
                    bare_found.size());
    std::printf("%-44s medians of %d runs each\n", "", kRuns);
    areas.close("adposddd");
}

const bool added = add_bench("directory", run_directory_bench);

}  // namespace
}  // namespace bench
