// The survey document's print rows (page model, headings, label, note and
// footer), the job through the real print runner read back from its PDF,
// and the exchange files read by an independent xBase reader and made by
// another xBase library.

#include <gtest/gtest.h>

#include <cstdio>

#include "ordering/pricelist.h"
#include "ordering/pricelist_fixture.h"
#include "printrunner/handoff.h"
#include "printrunner/runner.h"
#include "support/oracle.h"
#include "support/print_pdf.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace ordering;
using platform::Answer;
using surveyfixture::cp;
using surveyfixture::key;
using Strings = std::vector<std::string>;
using testsupport::squeezed;

// Trims the field padding before converting, so the expected strings need none. Where blanks
// themselves matter, as in the empty note row of a quotation, the tests compare the raw value
// instead.
std::string utf8(std::string_view s) { return xbase::from_cp949(std::string(xbase::trim(s))); }

// Prepares one document without lines, held as the current one, and the options for its date and
// weekday. print_rows() is given no document number, so it depends on choose() having run; the
// tests add lines, change the note or the options and call it again.
class SurveyPrint : public surveyfixture::SurveyFolder {
protected:
    void SetUp() override {
        SurveyFolder::SetUp();
        open();
        document("200305401");
        choose("200305401");
        o.survey_date = "2003.05.17";
        o.weekday = cp("토");
    }
    // Sets the trend note of the current document to m lines.
    static void note_of(int m) {
        std::string note;
        // Breaks go between the lines and not after the last, so that m is the exact number of
        // note lines; 0 gives an empty note.
        for (int i = 1; i <= m; ++i)
            note += (i > 1 ? "\r\n" : "") + cp("동향 ") + std::to_string(i);
        t("prclistl").replace("note3", note);
        t("prclistl").flush();
    }
    // The first n of body(p).
    static Strings first(const PrintRows& p, std::size_t n) {
        Strings b = body(p);
        // The limit keeps resize() from growing a short list with empty strings, which would blur
        // a failed comparison.
        b.resize(std::min(n, b.size()));
        return b;
    }
    // "fss" of the rows before the note heading.
    static Strings body(const PrintRows& p) {
        Strings out;
        for (const auto& r : p.rows) {
            // Rows with id 0 are goods, group headings and filler alike; the first other id is the
            // note heading. A filler row has the unit "_" and shows here as "_" after its empty
            // name.
            if (r.id != 0) break;
            out.push_back(utf8(r.fss) + (r.unit == "_" ? "_" : ""));
        }
        return out;
    }
    PrintOptions o;
};

// With one main, grouping by main moves its name to the label and leaves out the heading. Grouping
// by sub keeps the heading even then and marks the subs with a dash. A second main clears the
// label and brings both headings back.
TEST_F(SurveyPrint, GroupingByMainLabelsASingleMainAndKeepsTheHeadingsOfTwo) {
    line("200305401", "채소", "국산", "대파", 1000, 1200);
    line("200305401", "채소", "수입", "마늘", 5000);
    o.grouping = Grouping::main;
    PrintRows p = print_rows(o);
    EXPECT_EQ(utf8(p.label), "채소");
    EXPECT_EQ(body(p).front(), "대파");
    o.grouping = Grouping::sub;
    p = print_rows(o);
    EXPECT_EQ(p.label, "");
    EXPECT_EQ(first(p, 5), (Strings{"채소", "-국산", "대파", "-수입", "마늘"}));

    line("200305401", "육류", "국산", "돼지고기", 9000);
    o.grouping = Grouping::main;
    p = print_rows(o);
    EXPECT_EQ(p.label, "");
    EXPECT_EQ(first(p, 5), (Strings{"육류", "돼지고기", "채소", "대파", "마늘"}));
    // Without headings the goods still come in category order: 돼지고기 of 육류 stands before 대파
    // although its line was added last.
    o.grouping = Grouping::all;
    p = print_rows(o);
    EXPECT_EQ(first(p, 3), (Strings{"돼지고기", "대파", "마늘"}));
}

// The note takes at least five rows below its heading and ends at index 45, so the part before it
// has 45 - max(5, lines) rows. Seven lines leave 38, with the heading at 38 and the note at 39 to
// 45; none, four or five lines leave 40.
TEST_F(SurveyPrint, TheNoteBlockEndsAtRow46AndThePageHolds51Rows) {
    line("200305401", "채소", "국산", "대파", 1000);
    line("200305401", "채소", "국산", "양파", 800);
    struct Case {
        int note_lines;
        std::size_t before_note;
    } cases[] = {{0, 40}, {4, 40}, {5, 40}, {7, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note_lines);
        note_of(c.note_lines);
        const PrintRows p = print_rows(o);
        ASSERT_EQ(p.rows.size(), 51u);
        EXPECT_EQ(body(p).size(), c.before_note);
        EXPECT_EQ(body(p).back(), "_");  // filler
        EXPECT_EQ(utf8(p.rows[c.before_note].note), "※주간시장동향");
        EXPECT_EQ(p.rows[c.before_note].id, 2);
        if (c.note_lines > 0) EXPECT_EQ(utf8(p.rows[c.before_note + 1].note), "동향 1");
        EXPECT_EQ(p.rows[44].id, 2);
        // The last row of the note block has id 1 in place of 2, whether it holds text or is
        // blank, and the rows of the footer begin after it with id 3.
        EXPECT_EQ(p.rows[45].id, 1);
        EXPECT_EQ(p.rows[46].id, 3);
        EXPECT_EQ(p.rows[46].note, "");
        EXPECT_EQ(utf8(p.rows[47].note), "♠시장명: A=중앙시장, B=동부시장, C=서부마트");
        EXPECT_EQ(utf8(p.rows[48].note), "♠조사일시: 2003 년  05 월  17 일  토 요일  09:00~13:00");
        EXPECT_EQ(utf8(p.rows[49].note), "♠조사자: 영양사 김영양");
    }
    // A note of 128 bytes and one more is two lines.
    EXPECT_EQ(note_lines(std::string(129, 'x')), 2);
    EXPECT_EQ(note_lines(""), 0);
}

// The 45 goods already fill the rows up to the note's usual end, so nothing is padded, the note's
// minimum of five rows included. The heading is at 45, the two note lines at 46 and 47, and five
// footer rows bring the total to 53, beyond one page.
TEST_F(SurveyPrint, AnOverlongListGetsNoFillerAndTheNoteFollowsIt) {
    for (int i = 0; i < 45; ++i)
        line("200305401", "채소", "국산", "품목" + std::to_string(100 + i), 100 + i);
    note_of(2);
    const PrintRows p = print_rows(o);
    EXPECT_EQ(body(p).size(), 45u);
    EXPECT_NE(body(p).back(), "_");
    EXPECT_EQ(utf8(p.rows[45].note), "※주간시장동향");
    EXPECT_EQ(p.rows[47].id, 1);  // the last note row, right after the note
    EXPECT_EQ(p.rows.size(), 53u);
}

TEST_F(SurveyPrint, OrderPricesDifferencesAndAQuotationRequestWithoutPrices) {
    order("200305", "20030520", key("대파"), "SCH0001", 0, 0);     // no quantity: passed over
    order("200305", "20030521", key("대파"), "SCH0001", 4, 4400);  // 1,100 a unit
    order("200305", "20030522", key("대파"), "SCH0001", 2, 4000);
    order("200305", "20030510", key("양파"), "SCH0001", 1, 9000);  // before the range
    line("200305401", "채소", "국산", "대파", 0, 1000, 1050);
    line("200305401", "채소", "국산", "양파", 700);
    o.adjusted = true;
    PrintRows p = print_rows(o);
    // The amount is divided by the quantity, 4400 / 4 = 1,100, and the day of that order is added.
    // The order of the 22nd, at 2,000 a unit, is not the one shown.
    EXPECT_EQ(p.rows[0].orderprice, "     1,100(05/21)");
    EXPECT_EQ(p.rows[0].buyprice, 100);  // 1,100 ordered less the lowest 1,000
    EXPECT_EQ(p.rows[0].market2, 1000);
    EXPECT_EQ(p.rows[1].orderprice, "");
    // 양파 has a price of 700 but no order within the range, so the difference stays 0 and does not
    // become -700.
    EXPECT_EQ(p.rows[1].buyprice, 0);
    // The launcher's own cursor on the orders keeps every row.
    EXPECT_EQ(rows("ctdfood", {"dd"}).size(), 4u);
    int seen = 0;
    auto& shared = t("ctdfood");
    for (shared.go_top(); !shared.eof(); shared.skip(1)) ++seen;
    EXPECT_EQ(seen, 4);

    o.kind = SurveyKind::quotation;
    note_of(3);
    p = print_rows(o);
    EXPECT_EQ(p.rows[0].market2 + p.rows[0].market3 + p.rows[0].buyprice, 0);
    EXPECT_EQ(p.rows[0].orderprice, "");
    // A quotation request ignores the three lines of the note. The heading is at 40 as before, and
    // the first note row holds ten blanks.
    EXPECT_EQ(p.rows[41].note, std::string(10, ' '));  // one blank note row
    const std::string blank(40, ' ');
    // The market names give way to 40 blanks each; those after C= are lost only because utf8()
    // trims the end.
    EXPECT_EQ(utf8(p.rows[47].note), "♠시장명: A=" + blank + ", B=" + blank + ", C=");
    EXPECT_EQ(utf8(p.rows[49].note), "♠조사자:");
    EXPECT_EQ(p.rows[50].note, "");
}

// The job through the hand-off and the real print runner, read from its PDF.
TEST_F(SurveyPrint, TheSurveySheetPrintsThroughTheRunner) {
    if (!testsupport::have_program("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    line("200305401", "채소", "국산", "대파", 1000, 1200);
    line("200305401", "채소", "국산", "양파", 800);
    note_of(2);
    // A script that ends at once takes the place of the print program, so print_document() can
    // start it while the hand-off files stay for the checks. The real runner is then run on them
    // by render_pdf().
    testsupport::ScratchDir bin;
    testsupport::write_file(bin / "morva95p", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin / "morva95p", fs::perms::owner_all);
    struct NoWait : printrunner::WaitObserver {
        void waiting() override {}
        bool cancelled() override { return false; }
        void done() override {}
    } observer;
    int reviewed = 0;
    ASSERT_TRUE(print_document(
        "preview", o, observer,
        [&](const fs::path& dbf) {
            // The callback gets the hand-off table itself. Its 51 records are the rows of one full
            // page.
            reviewed = static_cast<int>(xbase::Table::open(dbf)->record_count());
        },
        bin.path()));
    EXPECT_EQ(reviewed, 51);
    const fs::path txt = printrunner::handoff_txt(root());
    // The header must be read before render_pdf() runs, while the job still lies in the folder.
    // The title entry holds the report's name, the output mode, the heading and the approval
    // captions, parted by semicolons.
    EXPECT_EQ(printrunner::read_header_value(txt, "Title"),
              "pricelist1;preview;" + cp("시장물가조사서") + ";" +
                  cp(" 담당 , 실장 , 교감 , 교장 ") + ";");
    EXPECT_EQ(printrunner::read_header_value(txt, "Line1"), cp("한빛초등학교") + ";;");

    const fs::path pdf = root() / "survey.pdf";
    ASSERT_EQ(testsupport::render_pdf(root(), pdf), printrunner::RunResult::done);
    // Both the page text and the words looked for are squeezed, because the spacing in text taken
    // from a PDF depends on the layout.
    const std::string text = squeezed(testsupport::pdf_text(pdf, true));
    for (const char* word :
         {"시장물가조사서", "결재", "담당,실장,교감,교장", "한빛초등학교", "대파", "양파", "1,200",
          "※주간시장동향", "동향2", "♠시장명:A=중앙시장"})
        EXPECT_NE(text.find(squeezed(word)), std::string::npos) << word;
    // The runner removes the table when it has finished, which leaves the hand-off free for the
    // next job.
    EXPECT_FALSE(fs::exists(printrunner::handoff_dbf(root())));
}

TEST_F(SurveyPrint, LeavingTheWaitForABusyHandOffWritesNothing) {
    line("200305401", "채소", "국산", "대파", 1000);
    // This is no table at all, so the mere presence of the file makes the hand-off busy.
    testsupport::write_file(printrunner::handoff_dbf(root()), "earlier job");
    struct Leave : printrunner::WaitObserver {
        int waited = 0;
        void waiting() override { ++waited; }
        // Gives up at the first question, so waiting() is counted once. print_document() then
        // returns false before it reaches the review, the text file or the program folder, which
        // does not exist.
        bool cancelled() override { return true; }
        void done() override {}
    } observer;
    bool reviewed = false;
    EXPECT_FALSE(print_document(
        "prompt", o, observer, [&](const fs::path&) { reviewed = true; }, "/nonexistent"));
    EXPECT_EQ(observer.waited, 1);
    EXPECT_FALSE(reviewed);
    EXPECT_EQ(testsupport::read_file(printrunner::handoff_dbf(root())), "earlier job");
    EXPECT_FALSE(fs::exists(printrunner::handoff_txt(root())));
}

// The captions in lconfig's model come first in both calls. The row "l@" supplies 교장 at first;
// once a row "l " has the same entry, its 원장 takes that place and 교장 is no longer added.
TEST_F(SurveyPrint, TheApprovalsOfThePathComeBeforeTheCommonOnes) {
    dayfixture::config("l@", "결재항목1", cp("교장").c_str());
    auto& lc = t("lconfig");
    lc.replace("model", cp("담당,영양사"));
    lc.flush();
    EXPECT_EQ(approval_captions(), cp("담당,영양사,교장"));
    dayfixture::config("l ", "결재항목1", cp("원장").c_str(), "1111");
    lc.replace("model", cp("담당"));
    lc.flush();
    EXPECT_EQ(approval_captions(), cp("담당,원장"));
}

// ---------------------------------------------------------------- exchange

class SurveyExchange : public SurveyPrint {};

// Only the line of the held document is written, so 양파 of 200305402 is absent. The number is left
// blank, which lets the receiver file the lines under a document of its own.
TEST_F(SurveyExchange, TheWrittenFileReadsBackInAnIndependentReaderWithABlankDocno) {
    line("200305401", "채소", "국산", "대파", 1000, 1200.5);
    line("200305402", "채소", "국산", "양파", 800);  // another document
    // Folders of another spelling are the same folders.
    fs::remove_all(root() / "webmail");
    fs::create_directories(root() / "Webmail" / "Sending");
    testsupport::DialogScript script;
    script->answer("전송용 File을 Webmail\\Sending에생성합니다\nFile명:한빛0540.dbf", Answer::ok);
    ASSERT_TRUE(write_exchange_file());
    const fs::path file = root() / "Webmail" / "Sending" / "한빛0540.dbf";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(testsupport::names_in(root() / "Webmail" / "Sending"),
              std::set<std::string>{"한빛0540.dbf"});
    const std::string out = testsupport::run_python(R"PY(
import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp949')
print(len(t.fields), ' '.join('%s%s%d' % (f.name, f.type, f.length) for f in t.fields))
for r in t:
    print(repr(r['DOCNO'].strip()), r['FSS'].strip(), r['SORT1'].strip(), r['MARKET2'])
)PY",
                                                    {file.string()});
    EXPECT_EQ(out,
              "11 DOCNOC9 SORT1C10 SORT2C10 FSSC20 FOODSTUFFSC20 STD1C10 STD2C10 UNITC4 "
              "MARKET1N10 MARKET2N10 MARKET3N10\n'' 대파 채소 1200.5\n");
}

// Each of these names is four bytes long and has a path separator among them, so it would lead out
// of the folder or into another. The first dialog is the usual announcement, the second the
// refusal.
TEST_F(SurveyExchange, AnInstitutionNameThatIsNoPlainFileNameWritesNothing) {
    line("200305401", "채소", "국산", "대파", 1000);
    for (const char* name : {"../x", "a/bc", "..\\a"}) {
        SCOPED_TRACE(name);
        core::g().ldata(1) = name;
        testsupport::DialogScript script;
        script->answer(Answer::ok);
        script->answer(Answer::ok);
        EXPECT_FALSE(write_exchange_file());
        ASSERT_EQ(script->asked().size(), 2u);
        EXPECT_EQ(script->asked()[1].icon, platform::Icon::stop);
    }
    EXPECT_TRUE(testsupport::names_in(root() / "webmail" / "sending").empty());
    EXPECT_EQ(testsupport::names_in(root() / "webmail"),
              (std::set<std::string>{"recieved", "sending"}));
    // A name is at most four bytes of the institution and the fifth to eighth digits of the
    // number: 200305412 gives 0541. In 가a나 the fourth byte is the first half of 나, so the cut
    // falls after three.
    EXPECT_EQ(exchange_name(cp("한빛초등학교"), "200305412"), cp("한빛0541"));
    EXPECT_EQ(exchange_name(cp("가a나"), "200305412"),
              cp("가a") + "0541");  // never half a character
}

TEST_F(SurveyExchange, APastedFileAddsCategoriesItemsAndLinesAndOtherTablesAreRefused) {
    category("채소", "국산");
    item("채소", "국산", "대파", 1, 1, 1);
    line("200305401", "채소", "국산", "대파");
    const fs::path in = root() / "webmail" / "recieved";
    // Both tables have eleven fields of the same types and lengths; other.dbf differs only in
    // calling the last one PRICE. The field names must therefore be compared, not just the shape
    // of the record.
    testsupport::run_python(R"PY(
import dbf, sys, os
os.chdir(sys.argv[1])
fields = ('DOCNO C(9); SORT1 C(10); SORT2 C(10); FSS C(20); FOODSTUFFS C(20); STD1 C(10); '
        'STD2 C(10); UNIT C(4); MARKET1 N(10,2); MARKET2 N(10,2); MARKET3 N(10,2)')
t = dbf.Table('recv', fields, dbf_type='db3', codepage='cp949')
t.open(dbf.READ_WRITE)
t.append(('', '채소', '국산', '대파', '대파', '', '', 'kg', 1000, 1100, 0))
t.append(('', '수산', '생선', '고등어', '고등어', '', '', 'kg', 3000, 0, 2900))
t.close()
other = ('DOCNO C(9); SORT1 C(10); SORT2 C(10); FSS C(20); FOODSTUFFS C(20); STD1 C(10); '
         'STD2 C(10); UNIT C(4); MARKET1 N(10,2); MARKET2 N(10,2); PRICE N(10,2)')
t = dbf.Table('other', other, dbf_type='db3', codepage='cp949')
t.open(dbf.READ_WRITE)
t.append(('', '과일', '국산', '사과', '사과', '', '', 'kg', 1, 2, 3))
t.close()
)PY",
                            {in.string()});
    {
        testsupport::DialogScript script;
        script->give_open_file((in / "other.dbf").string());
        script->answer("시장물가 전송 File의 형식이 아닙니다.", Answer::ok);
        EXPECT_FALSE(paste_exchange_file());
        EXPECT_EQ(script->asked()[0].text, "자료 File을 지정하여 주십시오");
        EXPECT_EQ(script->asked()[0].folder, in.string());
    }
    {
        testsupport::DialogScript script;
        // An empty path stands for a cancelled file dialog, which ends the paste without a
        // message.
        script->give_open_file("");
        EXPECT_FALSE(paste_exchange_file());
    }
    EXPECT_EQ(rows("asort", {"sort1"}).size(), 1u);
    {
        testsupport::DialogScript script;
        script->give_open_file((in / "recv.dbf").string());
        ASSERT_TRUE(paste_exchange_file());
    }
    // 대파 was known, so its item and its line take the new prices and are not doubled. 고등어 was not,
    // and brings its category, an item and a line. The lines get the held document's number in
    // place of the blank one.
    EXPECT_EQ(rows("asort", {"sort1", "sort2"}), (Strings{"채소|국산", "수산|생선"}));
    EXPECT_EQ(rows("prclista", {"fss", "market1", "market2"}),
              (Strings{"대파|1000.00|1100.00", "고등어|3000.00|0.00"}));
    EXPECT_EQ(
        rows("prclist", {"docno", "fss", "sort1", "market1", "market3"}),
        (Strings{"200305401|대파|채소|1000.00|0.00", "200305401|고등어|수산|3000.00|2900.00"}));
    // A price edit afterwards finds the item by its key and adds none.
    apply_scope(SurveyMode::prices, true, {}, false);
    auto& view = t("sprclist");
    for (view.go_top(); !view.eof() && utf8(view.str("fss")) != "고등어"; view.skip(1)) {
    }
    ASSERT_FALSE(view.eof());
    view.replace("market2", 2800.0);
    line_edited(2);
    EXPECT_EQ(rows("prclista", {"fss", "market2"}), (Strings{"대파|1100.00", "고등어|2800.00"}));
    // The prices are 3000, 2800 and 2900 after the edit, so the changed second market sets the
    // unit price.
    EXPECT_EQ(uprice("고등어"), 2800);
}

TEST_F(SurveyExchange, ADamagedFileIsReportedAndChangesNothing) {
    const fs::path bad = root() / "webmail" / "recieved" / "bad.dbf";
    // These eleven bytes are shorter than the fixed header of a DBF file. The error has to be
    // raised before the first row is added, since the checks below expect no category and no line.
    testsupport::write_file(bad, std::string("\x03\x01\x02\x03garbage", 11));
    testsupport::DialogScript script;
    script->give_open_file(bad.string());
    EXPECT_THROW(paste_exchange_file(), xbase::Error);
    EXPECT_TRUE(rows("asort", {"sort1"}).empty());
    EXPECT_TRUE(rows("prclist", {"fss"}).empty());
}

}  // namespace
