/*
 * Checks the stock journal, stock list, order request and spreadsheet export by building a small
 * data folder and running the real print code over it. The tests append rows to the shared stock
 * list, call a print or export function, then compare the job rows, PDF text or text file with
 * literals. Print jobs pass through one hand-off place in the root folder, so an observer reads
 * and renders each while the next waits, and jobs() fetches the last. The request tests build on
 * the print fixture, with the supplies ledger in place of the food one. There newrep41 has to fill
 * the request table before prnrep41 prints it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/morva_ini.h"
#include "datastore/spreadsheet.h"
#include "planning/day_fixture.h"
#include "planning/stock_prints.h"
#include "printrunner/handoff.h"
#include "printrunner/runner.h"
#include "support/print_pdf.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"

namespace {

namespace fs = std::filesystem;
using dayfixture::cp;
using dayfixture::key;
using planning::RequestMode;
using planning::StockPrint;
using Lines = std::vector<std::string>;
using testsupport::shows;
using xbase::K;

// Stored text is CP949 while the literals here are UTF-8, so values are converted before they are
// compared or shown in a failure message.
std::string utf8(std::string_view cp949) { return xbase::from_cp949(cp949); }

// Cuts at each CR LF. A closing CR LF adds no empty last line, and a tail without one gets a
// visible marker, so "a\r\nb" gives "a" and "b<no CR LF>" and a comparison with the plain text
// fails.
Lines split_crlf(const std::string& text) {
    Lines out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// One handed-over job, kept before the real runner renders it to a PDF.
struct Job {
    std::string title, line1, line2;  // header values (CP949)
    std::vector<std::string> rows;    // doprint.dbf rows, every field joined by "|"
    std::string text;                 // what pdftotext reads of the PDF
    int pages = 0;
};

// Stands in for the waiting user: whenever a job is still in the hand-off
// it is read and put through the real runner at once, so that the next job
// finds the hand-off free without the one-second pause.
class Runner : public printrunner::WaitObserver {
public:
    fs::path folder;
    void waiting() override { collect(); }
    // The wait must not be broken off, since a job given up here would be missing from the list
    // the tests count.
    bool cancelled() override { return false; }
    void done() override {}

    // Copies header and rows first and renders afterwards, because the tests compare both what was
    // handed over and what was printed. It is called from the wait and from jobs(), so it has to
    // cope with finding nothing.
    void collect() {
        const fs::path txt = folder / printrunner::handoff_txt_name;
        const fs::path dbf = folder / printrunner::handoff_dbf_name;
        // With no table there is no job to take, which makes a repeated call of jobs() return the
        // list unchanged.
        if (!fs::exists(dbf)) return;
        Job job;
        job.title = printrunner::read_header_value(txt, "Title");
        job.line1 = printrunner::read_header_value(txt, "Line1");
        job.line2 = printrunner::read_header_value(txt, "Line2");
        {
            // The block limits t to the reading, so this handle is gone before the runner starts
            // on the same folder.
            auto t = xbase::Table::open(dbf);
            // Record numbers start at 1, so the last one equals the record count.
            for (std::uint32_t rec = 1; rec <= t->record_count(); ++rec) {
                t->go(rec);
                std::string row;
                // The bar goes before each field except the first, and an empty field leaves two
                // bars side by side. A wholly blank row is therefore a string of bars, one fewer
                // than the table has fields.
                for (std::size_t i = 0; i < t->fields().size(); ++i)
                    row += (i ? "|" : "") + std::string(xbase::trim(t->str(static_cast<int>(i))));
                job.rows.push_back(row);
            }
        }
        // The number is the count of jobs already kept, so the first PDF is job0.pdf. Clearing the
        // list starts the numbers again.
        const fs::path pdf = folder / ("job" + std::to_string(jobs.size()) + ".pdf");
        // EXPECT records a failed run but lets the job be stored, so the counts in the tests stay
        // meaningful.
        EXPECT_EQ(testsupport::render_pdf(folder, pdf), printrunner::RunResult::done);
        job.text = testsupport::pdf_text(pdf);
        job.pages = testsupport::pdf_pages(pdf);
        jobs.push_back(std::move(job));
    }

    std::vector<Job> jobs;
};

class StockPrints : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        // The day folder has to stand first, as root(), base() and the work areas are used from
        // here on.
        DayFolder::SetUp();
        make(root(), "lconfig", datastore::table_def(datastore::Folder::program, "lconfig"));
        make(root(), "ldefine", datastore::table_def(datastore::Folder::program, "ldefine"));
        // Created here but not opened. price() opens it when a request test first needs a price.
        make(base(), "sfdbf4b1", datastore::table_def(datastore::Folder::base, "sfdbf4b1"));
        for (const char* name : {"sfrep4", "sfrep14", "sfrep141"})
            datastore::make_catalogue_template(tempx(), name);
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(base(), "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
        // Food is the starting ledger. Tests about supplies switch over themselves.
        open_stock(planning::StockKind::food);
        core::g().ldata(1) = K("한빛초등학교");
        ctx.window = {dayfixture::day, dayfixture::path_code, "menu3100"};
        // The last digit is the weekday counted from Sunday as 1, so "24" means 4, a Wednesday,
        // which fits 2003.05.07.
        ctx.ymd8 = "24";
        ctx.workdata = "workdata\\";
        ctx.basedata = "basedata\\";
        ctx.request_date = "2003.05.07";
        // A runner that starts and does nothing: the jobs are rendered by
        // the observer in this process.
        testsupport::write_file(bin / "morva95p", "#!/bin/sh\nexit 0\n");
        // A freshly written script has no right to execute, and without it the runner could not be
        // started.
        fs::permissions(bin / "morva95p", fs::perms::owner_all);
        // The observer must look in the folder where the print code leaves doprint.dbf and
        // doprint.txt, which is the root and not the folder of the dummy program.
        runner.folder = root();
        // route keeps a bare pointer. runner is declared before route, so it is destroyed after it
        // and the pointer stays valid for the whole test.
        route.observer = &runner;
        route.runner_folder = bin.path();
    }
    // A stock-list row as the window holds it.
    static void item(const std::string& k, double instock, double input, double output,
                     const std::string& ssort = "5", const std::string& psort = "p") {
        auto& l = t(planning::stock_list_table);
        l.append_blank();
        put_key(l, k);
        l.replace("instock", instock);
        l.replace("input", input);
        l.replace("output", output);
        // The closing stock is worked out here so that a row agrees with itself: 30 carried, 5 in
        // and 0 out give 35.
        l.replace("outstock", instock + input - output);
        l.replace("ssort", ssort);
        // The mark decides on the journal export, where "p" and "P" both count and a blank leaves
        // the item out. The printed journal and stock list take items whatever their mark.
        l.replace("psort", psort);
    }
    // Adds one settings record. An "@" at the end of id1 makes it the general record, while a
    // blank there with a path in id2 makes it the record of that path. Korean texts are converted,
    // the two ids are stored as given.
    static void config(const std::string& id1, const std::string& device, const std::string& id2,
                       const std::string& model, const std::string& modelid) {
        auto& c = t("lconfig");
        c.append_blank();
        c.replace("id1", id1);
        c.replace("device", cp(device));
        c.replace("id2", id2);
        c.replace("model", cp(model));
        c.replace("modelid", cp(modelid));
        c.flush();
    }
    // The jobs handed over so far, the last one included.
    const std::vector<Job>& jobs() {
        // No further print call follows the last job to make the observer collect it, so it is
        // fetched here.
        runner.collect();
        return runner.jobs;
    }
    static std::string pcell(int r, int c) { return core::text_of(core::g().pdata(r, c)); }

    planning::StockPrintContext ctx;
    testsupport::ScratchDir bin;
    // Must stay a member, because route points to it during every print call of a test.
    Runner runner;
    planning::PrintRoute route;
};

// ---------------------------------------------------------------- prints

TEST_F(StockPrints, JournalAndStockListJobs) {
    item(key("쌀", "일반미"), 30, 5, 0, "1", "p");
    item(key("두부"), 12, 0, 0, "5", "P");                 // stock only
    item(key("대파"), 0, 0, 0, "5", "");                   // nothing: left out of both
    // 0 + 2 - 2 leaves no stock, so this item belongs in the journal because it moved and is
    // missing from the stock list.
    item(key("참기름", "", "", "병"), 0, 2, 2, "7", " ");  // moved, no stock

    ASSERT_TRUE(planning::print_stock(StockPrint::journal, "preview", ctx, route));
    // The first job still lies in the hand-off when this call starts. The observer takes it during
    // the wait, which is why two jobs are found below.
    ASSERT_TRUE(planning::print_stock(StockPrint::stock_list, "prompt", ctx, route));
    const auto& j = jobs();
    // An ASSERT, since the lines below index both jobs and would read past the end if one were
    // missing.
    ASSERT_EQ(j.size(), 2u);
    // Without records: the built-in title, approval boxes and the weekday.
    EXPECT_EQ(utf8(j[0].title),
              "sfrep4;preview;수   불   일   지;한빛초등학교; 담당 ; 실장 ; 교감 ; 교장 "
              ";2003.05.07 (수);");
    EXPECT_EQ(utf8(j[1].title).substr(0, 14), "sfrep4;prompt;");
    // Rows in list order with every field, class and mark included.
    EXPECT_EQ(j[0].rows.size(), 3u);
    // Names, standards and unit come first, then carried, received, used and closing stock, class
    // and mark. The empty text after the last bar is a further field that is blank here.
    EXPECT_EQ(utf8(j[0].rows[0]), "쌀|일반미||kg|30.000|5.000|0.000|35.000|1|p|");
    // Seven bytes are two syllables of three UTF-8 bytes each and the bar.
    EXPECT_EQ(utf8(j[0].rows[1]).substr(0, 7), "두부|");
    // The stored mark is a single blank, which the trimming in collect() turns into an empty
    // field.
    EXPECT_EQ(utf8(j[0].rows[2]), "참기름|||병|0.000|2.000|2.000|0.000|7||");
    ASSERT_EQ(j[1].rows.size(), 2u);
    EXPECT_EQ(utf8(j[1].rows[1]).substr(0, 7), "두부|");
    // The real runner prints them.
    for (const char* word : {"수   불   일   지", "한빛초등학교", "2003.05.07 (수)", "담당", "교장",
                             "쌀", "일반미", "35.000", "참기름", "품목명"})
        EXPECT_TRUE(shows(j[0].text, word)) << word << "\n" << j[0].text;
    EXPECT_FALSE(shows(j[1].text, "참기름"));
    EXPECT_EQ(j[0].pages, 1);
}

// Both ledgers are filled and food is opened again, so the print menu has to fetch the supplies by
// itself. The result is two groups, food before supplies, each sorted by name, and not one list
// sorted as a whole.
TEST_F(StockPrints, PrintModeListsFoodThenSupplies) {
    seed_ledger(planning::StockKind::food);
    open_stock(planning::StockKind::supplies);
    ledger_row("20030507", key("세제", "", "", "통"), "SCH0003", 4, 0, 0, "111");
    ledger_row("20030507", key("고무장갑", "", "", "켤레"), "이월", 0, 0, 6, "");
    open_stock(planning::StockKind::food);
    ctx.window.menua = std::string(planning::print_menu);

    ASSERT_TRUE(planning::print_stock(StockPrint::journal, "preview", ctx, route));
    Lines names;
    // Cutting at the first bar works on the CP949 bytes, because the bar's code does not occur as
    // the second byte of a Korean character.
    for (const auto& r : jobs().at(0).rows) names.push_back(utf8(r.substr(0, r.find('|'))));
    EXPECT_EQ(names, (Lines{"두부", "쌀", "고무장갑", "세제"}));
    // The combined list stays; the supplies ledger stays open.
    EXPECT_EQ(t(planning::stock_list_table).record_count(), 4u);
    EXPECT_EQ(t(planning::ledger_alias).path().filename(), "sfdbf4b.dbf");
    EXPECT_TRUE(shows(jobs()[0].text, "고무장갑")) << jobs()[0].text;
}

// A path's own record beats the general one, and a record of another path is passed over. The
// title joins model, with its padding, and modelid. The approval names are the comma-separated
// parts of model followed by modelid, with their blanks kept.
TEST_F(StockPrints, TitlesApprovalsAndDatesFromTheRecords) {
    config("l@", "보고서명42", "", "재 고 현 황", "");
    config("l ", "보고서명42", "1111", "우리 재고", "현황");
    config("l ", "보고서명42", "2222", "남의 것", "");
    config("l@", "결재항목4", "", " 영양 , 실장 , 교감 ", " 교장 ");
    planning::mkpdata("42", ctx);
    EXPECT_EQ(utf8(pcell(1, 1)), "우리 재고           현황");
    EXPECT_EQ(utf8(pcell(1, 2)), " 영양 ");
    EXPECT_EQ(utf8(pcell(1, 5)), " 교장 ");
    // The title records above belong to report 42, so report 41 falls back to its built-in title
    // although the settings table is not empty.
    planning::mkpdata("41", ctx);  // no record of its own
    EXPECT_EQ(utf8(pcell(1, 1)), "수   불   일   지");

    struct Case {
        const char* ymd1;
        const char* ymd8;
        const char* text;
    };
    // The weekday comes from the last digit of the second value: "25" gives 5, Thursday, and "31"
    // gives 1, Sunday. When that value is empty, it is worked out from the date.
    for (const Case& c : {Case{"20030507", "24", "2003.05.07 (수)"},
                          Case{"20030508", "25", "2003.05.08 (목)"},  // after "내일"
                          Case{"20030511", "31", "2003.05.11 (일)"},
                          Case{"20030510", "", "2003.05.10 (토)"}})  // digit missing: the date's
        EXPECT_EQ(utf8(planning::day_text(c.ymd1, c.ymd8)), c.text) << c.ymd1;
}

// ---------------------------------------------------------------- export

TEST_F(StockPrints, ExportItemTexts) {
    struct Case {
        const char *name, *std1, *std2, *unit, *expected;
    };
    const std::string blanks7(7, ' ');
    // A unit of kg, in upper or lower case, is left off and the standards follow the name in
    // brackets. Another unit is written after a colon at a fixed place: 두부 takes 4 bytes, then 10
    // blanks, then the colon.
    for (const Case& c : {
             Case{"두부", "", "", "모", "두부          :모"},
             Case{"쌀", "일반미", "20kg", "KG", "쌀(일반미20kg)"},
             Case{"쌀", "", "", "kg", "쌀"},
             Case{"대파", "국산", "", "Kg", "대파(국산)"},
             // 15 bytes: the half syllable at byte 14 gives way to a blank.
             Case{"A가나다라마바사", "", "", "개", "A가나다라마바 :개"},
             Case{"가나다라마바사아자차", "카타파하", "", "kg", "가나다라마바사아자차(카타"},
         }) {
        const std::string text =
            planning::export_item_text(cp(c.name), cp(c.std1), cp(c.std2), cp(c.unit));
        // The text fills the 26-byte name column exactly, and a syllable that would be split at
        // its end is dropped. In the last case 20 bytes of name, the bracket and two syllables
        // make 25, so a blank fills byte 26.
        ASSERT_EQ(text.size(), 26u) << c.name;
        EXPECT_EQ(utf8(xbase::rtrim(text)), c.expected) << c.name;
        if (std::string_view(c.unit) == "모" || std::string_view(c.unit) == "개") {
            // Index 14 is a byte position in CP949, so it holds whatever mix of Korean and Latin
            // letters comes before it.
            EXPECT_EQ(text[14], ':') << c.name;
        }
    }
}

// Both items have stock, but an empty and a blank mark each keep them out. The file still gets its
// title and all its rows, so its size does not depend on the items.
TEST_F(StockPrints, ExportWithoutMarkedItems) {
    item(key("쌀"), 30, 5, 0, "1", "");
    item(key("두부"), 12, 0, 0, "5", " ");
    const fs::path file = planning::write_journal_export(ctx);
    EXPECT_EQ(file, root() / "excel" / "inout.txt");
    const Lines lines = split_crlf(testsupport::read_file(file));
    // One title line and 55 item rows.
    ASSERT_EQ(lines.size(), 56u);
    EXPECT_EQ(utf8(lines[0]), " 수   불   일   지,한빛초등학교,2003.05.07 (수)");
    // One half of a line: name, carried, received, used and closing stock in widths 26, 15, 12, 12
    // and 15. With four commas that makes 84 bytes.
    const std::string half = std::string(26, ' ') + "," + std::string(15, ' ') + "," +
                             std::string(12, ' ') + "," + std::string(12, ' ') + "," +
                             std::string(15, ' ');
    for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(lines[i], " " + half + ", " + half);
}

// Covers both passes within a class, items that moved and then items with stock only, and the
// pairing of two items to a row. An odd count leaves the right half of the class's last row blank.
TEST_F(StockPrints, ExportClassOrderPassesAndHalves) {
    // Class 5 stored first: the export goes by class, then item key.
    item(key("양파"), 7, 0, 0, "5", "p");                 // stock only
    // A capital mark counts like a small one.
    item(key("감자"), 0, 3, 1, "5", "P");                 // moved
    item(key("나물"), 0, 0, 0, "5", "p");                 // nothing: out
    item(key("두부", "", "", "모"), 12, 0, 0, "1", "p");  // stock only
    item(key("쌀"), 30, 5, 0, "1", "p");                  // moved
    item(key("배추"), 0, 2, 0, "1", "p");                 // moved
    item(key("무"), 0, 2, 0, "1", "");                    // unmarked: out
    item(key("소금"), 0, 1, 0, " ", "p");                 // no class: out
    planning::write_journal_export(ctx);

    auto& rep = t("sfrep4");
    Lines halves;
    for (std::uint32_t rec = 1; rec <= rep.record_count(); ++rec) {
        // a1 and a2 are the names in the left and right half, so each string shows how one row was
        // paired.
        rep.go(rec);
        halves.push_back(utf8(xbase::rtrim(rep.str("a1"))) + "|" +
                         utf8(xbase::rtrim(rep.str("a2"))));
    }
    ASSERT_EQ(halves.size(), 55u);
    // Class 1: moved 배추, 쌀, then stock-only 두부 continuing the row;
    // class 5 starts a new row.
    EXPECT_EQ(Lines(halves.begin(), halves.begin() + 4),
              (Lines{"배추|쌀", "두부          :모|", "감자|양파", "|"}));

    const Lines lines = split_crlf(testsupport::read_file(root() / "excel" / "inout.txt"));
    ASSERT_EQ(lines.size(), 56u);
    // Figures stand at the right of their columns: nine blanks and "30.000" fill 15 bytes, seven
    // blanks and "5.000" fill 12.
    const std::string rice = xbase::pad_bytes(K("쌀"), 26) + "," + std::string(9, ' ') + "30.000," +
                             std::string(7, ' ') + "5.000," + std::string(7, ' ') + "0.000," +
                             std::string(9, ' ') + "35.000";
    // Skips the leading blank, the 84 bytes of the left half and the two-byte separator, 87 in
    // all, so the rest of the line is the right half.
    EXPECT_EQ(lines[1].substr(1 + 26 + 1 + 15 + 1 + 12 + 1 + 12 + 1 + 15 + 2), rice);
    // Three bytes are the leading blank and one CP949 syllable.
    EXPECT_EQ(lines[1].substr(0, 3), " " + K("배"));
}

// ---------------------------------------------------------------- request

class StockRequest : public StockPrints {
protected:
    void SetUp() override {
        // The base set-up opens the food ledger, so the switch to supplies has to come after it.
        StockPrints::SetUp();
        open_stock(planning::StockKind::supplies);
        ctx.window.menua = "menu3200";
    }
    // Adds a price under the full item key. Name, both standards and unit must match the
    // stock-list row, or the request finds no price for it.
    void price(const std::string& k, double value) {
        // A test may set several prices, and the table is opened just for the first.
        if (!areas().used("sfdbf4b1"))
            areas().use(base(), "sfdbf4b1", "sfdbf4b1", xbase::OpenMode::shared, "sfdbf4b1");
        auto& p = t("sfdbf4b1");
        p.append_blank();
        put_key(p, k);
        p.replace("input", value);
        p.flush();
    }
    // Reads the table that newrep41 filled. Texts lose their trailing blanks, but quantity and
    // prices keep theirs, because their position in the column is part of what is compared.
    static Lines request_rows() {
        Lines out;
        auto& r = t("sfrep14");
        for (std::uint32_t rec = 1; rec <= r.record_count(); ++rec) {
            r.go(rec);
            out.push_back(utf8(xbase::rtrim(r.str("foodno"))) + "|" +
                          utf8(xbase::rtrim(r.str("foodstuffs"))) + "|" +
                          utf8(xbase::rtrim(r.str("std"))) + "|" +
                          utf8(xbase::rtrim(r.str("unit"))) + "|" + r.str("mass") + "|" +
                          r.str("uprice") + "|" + r.str("price"));
        }
        return out;
    }
    // n supplies with a receipt each.
    static void receipts(int n) {
        // The three-digit numbers keep name order and creation order the same, so item000 is the
        // first row of the request.
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "item%03d", i);
            item(key(name, "", "", "ea"), 0, 1, 0, "7", "P");
        }
    }
};

TEST_F(StockRequest, AmountsPricesAndTotal) {
    price(key("복사지", "A4", "500매", "권"), 1500);
    // 2.5 times 999.99 is 2,499.975, which the request shows as 2,500. Together with 3 times 1,500
    // the total is 7,000.
    price(key("세제", "", "3L", "통"), 999.99);
    food("세제", "", 0, 0, 0, 0);  // in the foodstuff master, without a short name
    {
        auto& f = t("sfdbf5");
        // The row is found under the key it was created with. Changing standard and unit moves it
        // to the full key, which is the one the check further down seeks.
        ASSERT_TRUE(f.seek(key("세제", "")));
        f.replace("std2", cp("3L"));
        f.replace("unit", cp("통"));
        // This value comes back as the first column of the requested item.
        f.replace("branch1", "F-17");
        f.flush();
    }
    item(key("복사지", "A4", "500매", "권"), 0, 3, 0, "7", "P");
    item(key("세제", "", "3L", "통"), 1, 2.5, 0, "7", "P");
    // Only receipts are requested: this item has stock and was used, but nothing came in. The row
    // above likewise asks for 2.5 and ignores its carried 1.
    item(key("고무장갑", "", "", "켤레"), 4, 0, 1, "7", "P");  // no receipt: not requested
    item(key("빗자루", "대", "", "개"), 0, 1, 0, "7", "P");    // no price yet
    ctx.amounts = true;
    planning::newrep41(ctx);

    EXPECT_EQ(request_rows(),
              (Lines{"|복사지(A4)|500매|권|        3.000|    1,500.00|        4,500",
                     "|빗자루(대)||개|        1.000|        0.00|            0",
                     "F-17|세제|3L|통|        2.500|      999.99|        2,500",
                     "||||*****        |*****       |             ",
                     "|*****금액합계|||             |            |        7,000"}));
    // The short name went into the master; the missing price became a 0 row.
    ASSERT_TRUE(t("sfdbf5").seek(key("세제", "", "3L", "통")));
    EXPECT_EQ(utf8(xbase::rtrim(t("sfdbf5").str("fss"))), "세제");
    ASSERT_TRUE(t("sfdbf4b1").seek(key("빗자루", "대", "", "개")));
    EXPECT_EQ(t("sfdbf4b1").num("input"), 0);

    // Without "금액": no prices, no total, the marker kept.
    ctx.amounts = false;
    // A second run replaces the rows of the first, so the list is shorter now. The quantities keep
    // their width of 13 but stand two places further left.
    planning::newrep41(ctx);
    EXPECT_EQ(request_rows(),
              (Lines{"|복사지(A4)|500매|권|      3.000  |            |             ",
                     "|빗자루(대)||개|      1.000  |            |             ",
                     "F-17|세제|3L|통|      2.500  |            |             ",
                     "||||*****        |*****       |             "}));
}

TEST_F(StockRequest, PageCounts) {
    // The first page holds 45 rows and each later one 54, so the limits are 45, 99 and 153 and one
    // row more opens a page. No rows still make one page.
    for (const auto& [rows, pages] : std::vector<std::pair<std::size_t, int>>{
             {0, 1}, {1, 1}, {45, 1}, {46, 2}, {99, 2}, {100, 3}, {153, 3}, {154, 4}})
        EXPECT_EQ(planning::request_page_count(rows), pages) << rows;
}

// With nothing received the request has just the marker and the total row, and blank rows fill the
// page up to its 45.
TEST_F(StockRequest, ADayWithoutReceiptsIsOnePage) {
    config("z@", "사용자", "", "김영양", "");
    ctx.amounts = true;
    ASSERT_TRUE(planning::print_request(RequestMode::preview, ctx, route));
    const auto& j = jobs();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].title.substr(0, 17), "sford311;preview;");
    EXPECT_EQ(utf8(j[0].title.substr(17)),
              "물품(매입,수선,인쇄,임차)품의서; 담당 , 실장 , 교감 , 교장 ;");
    EXPECT_EQ(utf8(j[0].line1),
              "한빛초등학교;1;      ,운영비,      ,      ,      ;;;2003.05.07;급식재료구입;[1/1];");
    // The name takes 6 bytes in CP949 and is padded to 40.
    EXPECT_EQ(utf8(j[0].line2), "05.07;;;;;;;1;김영양" + std::string(34, ' ') + ";");
    ASSERT_EQ(j[0].rows.size(), 45u);
    EXPECT_EQ(j[0].rows[0], "||||*****|*****|||||");
    EXPECT_EQ(utf8(j[0].rows[1]), "|*****금액합계|||||0||||");
    EXPECT_EQ(j[0].rows[44], "||||||||||");
    EXPECT_EQ(j[0].pages, 1);
    for (const char* word : {"물품(매입,수선,인쇄,임차)품의서", "한빛초등학교", "급식재료구입",
                             "[1/1]", "*****금액합계", "김영양", "[시행결의]"})
        EXPECT_TRUE(shows(j[0].text, word)) << word << "\n" << j[0].text;
    // The missing flag record was added as true.
    ASSERT_TRUE(t("lconfig").seek(core::lconfig_key("o@", K("발주서인쇄"))));
    EXPECT_EQ(t("lconfig").str("modelid").substr(0, 3), ".T.");
}

TEST_F(StockRequest, ResolutionFlagFromTheRecords) {
    struct Case {
        const char* general;  // modelid of the "o@" record, nullptr: none
        const char* own;      // modelid of the work path's record, nullptr: none
        const char* flag;
    };
    // The path's own record decides over the general one, so ".T." with ".F." gives "0". An empty
    // general value counts as true, and " .t" is accepted despite the blank and the small letter.
    // A bare "T" of the path's own does not turn ".F." into "1".
    for (const Case& c : {Case{".F.", nullptr, "0"}, Case{" .t", nullptr, "1"},
                          Case{"", nullptr, "1"}, Case{".T.", ".F.", "0"}, Case{".F.", "T", "0"}}) {
        // Records of the case before, including one the print code may have added itself, would
        // otherwise still be found. Rows already marked as deleted are left alone.
        auto& lc = t("lconfig");
        for (std::uint32_t rec = 1; rec <= lc.record_count(); ++rec) {
            lc.go(rec);
            if (!lc.deleted()) lc.remove();
        }
        if (c.general) config("o@", "발주서인쇄", "", "시행결의", c.general);
        if (c.own) config("o ", "발주서인쇄", "1111", "시행결의", c.own);
        planning::newrep41(ctx);
        // The excel mode fills the same print values but hands over no job, so nothing has to be
        // rendered for each case.
        ASSERT_TRUE(planning::prnrep41(RequestMode::excel, ctx, route));
        EXPECT_EQ(pcell(1, 3), c.flag)
            << (c.general ? c.general : "-") << " / " << (c.own ? c.own : "-");
    }
}

TEST_F(StockRequest, PagesAreJobsOfTheirOwn) {
    struct Case {
        int items;  // with the marker and the total row: items + 2 rows
        RequestMode mode;
        Lines reports;
        std::vector<std::size_t> filled;  // rows with a quantity on each page
    };
    // A single page uses sford311. Several pages use 3111 for the first, 3112 for those between
    // and 3113 for the last. When printing, just the first job asks with "prompt", while in the
    // preview each page is shown.
    for (const Case& c :
         {Case{43, RequestMode::print, {"sford311;prompt"}, {44}},
          Case{44, RequestMode::print, {"sford3111;prompt", "sford3113;printer"}, {44, 1}},
          Case{98,
               RequestMode::print,
               {"sford3111;prompt", "sford3112;printer", "sford3113;printer"},
               {45, 53, 1}},
          Case{97, RequestMode::preview, {"sford3111;preview", "sford3113;preview"}, {45, 53}}}) {
        SCOPED_TRACE(c.items);
        // item() appends, so rows of the case before would add to the count. The kept jobs go too,
        // since j is indexed from this case's first page.
        t(planning::stock_list_table).zap();
        runner.jobs.clear();
        receipts(c.items);
        ctx.amounts = true;
        ASSERT_TRUE(planning::print_request(c.mode, ctx, route));
        const auto& j = jobs();
        // An ASSERT, because the loop uses the same index for the expected reports and counts.
        ASSERT_EQ(j.size(), c.reports.size());
        for (std::size_t p = 0; p < j.size(); ++p) {
            const std::string page = std::to_string(p + 1) + "/" + std::to_string(j.size());
            EXPECT_EQ(j[p].title.substr(0, c.reports[p].size() + 1), c.reports[p] + ";");
            EXPECT_NE(j[p].line1.find(";[" + page + "];"), std::string::npos) << j[p].line1;
            // Blank rows fill the last page, so the row count shows the page's capacity and not
            // its content.
            EXPECT_EQ(j[p].rows.size(), p == 0 ? 45u : 54u);
            std::size_t filled = 0;
            // Counts rows whose second field, the name, is not empty. Items and the total have
            // one, the marker row does not: 44 items and the marker fill page one with a count of
            // 44, and the total alone gives 1 on page two.
            for (const auto& r : j[p].rows) filled += r.size() > 1 && r[r.find('|') + 1] != '|';
            EXPECT_EQ(filled, c.filled[p]);
            // Every page job prints on one sheet, with its page mark.
            EXPECT_EQ(j[p].pages, 1);
            EXPECT_TRUE(shows(j[p].text, "[" + page + "]")) << j[p].text;
        }
        // The short name travels in foodstuffs, the standard in std2.
        EXPECT_EQ(j[0].rows[0].substr(0, 10), "|item000||");
    }
}

TEST_F(StockRequest, SpreadsheetOrderFile) {
    receipts(46);  // 48 rows with marker and total: two pages
    ctx.amounts = true;
    planning::newrep41(ctx);
    ASSERT_TRUE(planning::prnrep41(RequestMode::excel, ctx, route));
    // The order goes to a text file in this mode, and nothing may be left in the hand-off for a
    // runner to pick up.
    EXPECT_FALSE(fs::exists(root() / "doprint.dbf"));
    EXPECT_FALSE(fs::exists(root() / "doprint.txt"));
    const Lines lines = split_crlf(testsupport::read_file(root() / "excel" / "order41.txt"));
    // Title, page mark and 45 rows, then a second page mark and 54 rows, 102 lines in all.
    ASSERT_EQ(lines.size(), 1u + 1 + 45 + 1 + 54);
    EXPECT_EQ(utf8(lines[0]), "매입품의입찰종합종방향; 한빛초등학교; ; ; 2003.05.07; 05.07");
    EXPECT_EQ(lines[1], " [1/2]");
    EXPECT_EQ(lines[2], " " + std::string(10, ' ') + "; " + xbase::pad_bytes("item000", 20) + "; " +
                            std::string(10, ' ') + "; " + "ea  " + ";" + "        1.000" + ";" +
                            "        0.00" + ";" + "            0" + ";" + std::string(10, ' '));
    EXPECT_EQ(lines[47], " [2/2]");
    EXPECT_NE(utf8(lines[50]).find("*****금액합계"), std::string::npos) << utf8(lines[50]);
    // The last line is a blank filler row, which must keep the full 103 bytes of a filled one.
    EXPECT_EQ(lines[101].size(),
              1u + 10 + 2 + 20 + 2 + 10 + 2 + 4 + 1 + 13 + 1 + 12 + 1 + 13 + 1 + 10);
}

// ---------------------------------------------------------------- program

TEST_F(StockPrints, SpreadsheetProgramGetsTheWorkbookAsItsOneArgument) {
    const fs::path seen = bin / "args.txt";
    // The script writes under another name and renames at the end, so the waiting loop cannot see
    // a half-written file. Each argument gets its own bracketed line, which would show a path that
    // was split or an extra argument.
    testsupport::write_file(
        bin / "sheet", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + seen.string() +
                           ".part'\nmv '" + seen.string() + ".part' '" + seen.string() + "'\n");
    fs::permissions(bin / "sheet", fs::perms::owner_all);
    ASSERT_TRUE(datastore::morva_ini_set("OfficeFile", "Excel", (bin / "sheet").string()));
    item(key("쌀"), 30, 5, 0, "1", "p");
    testsupport::DialogScript dialogs;  // no dialog expected
    planning::export_journal(ctx);
    // The program runs as a process of its own, so its answer is awaited for up to 100 times 20
    // ms, two seconds.
    for (int i = 0; i < 100 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The workbook is passed without an extension, while the data beside it is in inout.txt.
    EXPECT_EQ(testsupport::read_file(seen), "[" + (root() / "excel" / "inout").string() + "]\n");
    EXPECT_TRUE(fs::exists(root() / "excel" / "inout.txt"));
}

TEST_F(StockPrints, WithoutAProgramTheProgramDialogOpens) {
    // Written without the right to execute, so choosing it in the dialog must be refused.
    const fs::path plain = bin / "notes.txt";
    testsupport::write_file(plain, "x");
    const fs::path program = bin / "sheet";
    testsupport::write_file(program, "#!/bin/sh\nexit 0\n");
    fs::permissions(program, fs::perms::owner_all);
    {
        // The built-in default cannot start here: the dialog opens at once;
        // a file that cannot be run is not taken.
        // Asked in the running language.
        core::g().clanguage = "local";
        // Each block has its own script of dialogs, so the counts and texts asked for start from
        // nothing.
        testsupport::DialogScript dialogs;
        dialogs->give_open_file(plain.string());
        EXPECT_FALSE(datastore::open_workbook("inout"));
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].kind, testsupport::DialogKind::open_file);
        EXPECT_EQ(dialogs->asked()[0].text, "엑셀 실행 파일(.exe)을 선택하여 주십시오");
        // Nothing was stored: the key still gives its built-in default.
        EXPECT_FALSE(fs::exists(datastore::morva_ini_path()));
    }
    {
        // The dialog's text follows the running language, so the same question now has to come in
        // English.
        core::g().clanguage = "english";
        testsupport::DialogScript dialogs;
        dialogs->give_open_file(program.string());
        EXPECT_TRUE(datastore::choose_spreadsheet_program());
        EXPECT_EQ(dialogs->asked().at(0).text, "Please select Excel Execute file(.exe).");
        // A program that can be run is stored, and the next block depends on this entry to start
        // without asking.
        EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "Excel"), program.string());
    }
    {
        testsupport::DialogScript dialogs;  // now it starts: no dialog
        EXPECT_TRUE(datastore::open_workbook("order"));
    }
}

}  // namespace
