// The shared look-up rules of lconfig: the marked choice, the report records
// of the work path with the general one behind them, and the window
// positions.

#include <gtest/gtest.h>

#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "datastore/config_rules.h"
#include "datastore/creation.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using datastore::FoundIn;
using xbase::K;

// One lconfig row as a case wants it. The second byte of id1 carries the mark: "g@" is the chosen
// record of family g, "g " an unchosen one. The deleted flag comes last so that most rows can
// leave it out.
struct Rec {
    const char* id1;
    const char* device;  // UTF-8
    const char* id2;
    const char* model;
    const char* modelid;
    bool deleted = false;
};

class ConfigRules : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        fresh();
    }
    // Gives an empty lconfig, once before each test and again for each case of the table-driven
    // ones. The work areas are closed first, because the file is created anew under the same path
    // and then opened exclusively for the index.
    void fresh() {
        auto& areas = xbase::WorkAreas::global();
        areas.close_all();
        const auto& def = datastore::table_def(datastore::Folder::program, "lconfig");
        xbase::Table::create(root() / "lconfig.dbf", def.fields);
        xbase::Table::open(root() / "lconfig.dbf", xbase::OpenMode::exclusive)->reindex(def.tags);
        // The "lc" tag becomes the active order, which the seek in the window test relies on.
        areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    }
    xbase::Table& lc() { return xbase::WorkAreas::global().get("lconfig"); }
    // Rows are appended in the order given, so the position in the list is the record number the
    // cases refer to. Device, model and modelid are converted from UTF-8; the other fields are
    // stored as written.
    void add(const std::vector<Rec>& recs) {
        for (const auto& r : recs) {
            lc().append_blank();
            lc().replace("id1", r.id1);
            lc().replace("device", K(r.device));
            lc().replace("id2", r.id2);
            lc().replace("model", K(r.model));
            lc().replace("modelid", K(r.modelid));
            // Deletion only flags the row: it keeps its number and still shows up in records(),
            // with a star in front.
            if (r.deleted) lc().remove();
        }
    }
    // Every record in record order: "id1|device|id2|model|modelid", trimmed, UTF-8.
    std::vector<std::string> records() {
        std::vector<std::string> out;
        auto& t = lc();
        const auto at = t.recno();
        // Goes by record number and not by the index, so the result keeps the order of appending
        // even after a mark has changed a key.
        for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
            t.go(r);
            std::string line = t.deleted() ? "*" : "";
            bool first = true;
            for (const char* f : {"id1", "device", "id2", "model", "modelid"}) {
                // Only trailing blanks are cut. An unmarked "g " therefore reads "g" in the
                // expected lists, while the leading blanks of a title stay visible.
                line += (first ? "" : "|") + xbase::from_cp949(xbase::rtrim(t.str(f)));
                first = false;
            }
            out.push_back(line);
        }
        // Puts the table back on the record it was on, so that looking at the contents does not
        // move it.
        t.go(at);
        return out;
    }
};

// Leaves out the overall node "0" and records with a blank id2. Indexing the first byte relies on
// id2 arriving padded to its field width.
bool digit19(const datastore::ChoiceRecord& r) { return r.id2[0] >= '1' && r.id2[0] <= '9'; }
// Tests the first byte alone, so "1" and "12" both pass and "2" does not.
bool institution1(const datastore::ChoiceRecord& r) { return r.id2[0] == '1'; }

TEST_F(ConfigRules, EnsureChoiceKeepsAMarkElseMarksACandidateElseAppendsTheDefault) {
    // The order of preference shows in the numbers: with "12" marked, an unmarked "1" is passed
    // over. With no mark and rows 2, 0, 1, both 2 and 1 are candidates, and 1 is taken because the
    // codes are compared, although it was appended last. The name must match in its own language,
    // and a deleted row does not count.
    struct Case {
        const char* what;
        std::vector<Rec> recs;
        const char* device;
        bool (*candidate)(const datastore::ChoiceRecord&);
        const char* want_id2;            // of the record marked afterwards
        std::vector<std::string> after;  // every record afterwards
    } cases[] = {
        {"a marked node stays marked",
         {{"g ", "작업경로", "1", "school", "s"}, {"g@", "작업경로", "12", "hall", "h"}},
         "작업경로",
         digit19,
         "12",
         {"g|작업경로|1|school|s", "g@|작업경로|12|hall|h"}},
        {"without a mark the first candidate in code order, past the overall node",
         {{"g ", "작업경로", "2", "b", "b"},
          {"g ", "작업경로", "0", "종합", "종합"},
          {"g ", "작업경로", "1", "a", "a"}},
         "작업경로",
         digit19,
         "1",
         {"g|작업경로|2|b|b", "g|작업경로|0|종합|종합", "g@|작업경로|1|a|a"}},
        {"the resolution's candidate is institution 1 and its paths only",
         {{"g ", "작업경로", "2", "b", "b"}, {"g ", "작업경로", "12", "a", "a"}},
         "작업경로",
         institution1,
         "12",
         {"g|작업경로|2|b|b", "g@|작업경로|12|a|a"}},
        {"no candidate: the default is appended marked",
         {{"g ", "작업경로", "0", "종합", "종합"}},
         "작업경로",
         digit19,
         "1",
         {"g|작업경로|0|종합|종합", "g@|작업경로|1|sample|sample"}},
        {"the mark of another name does not count",
         {{"g@", "작업일수", "", "", "5"}, {"g ", "작업경로", "3", "c", "c"}},
         "작업경로",
         digit19,
         "3",
         {"g@|작업일수|||5", "g@|작업경로|3|c|c"}},
        {"a node marked under the English name is not the Korean name's",
         {{"g@", "WorkPath", "1", "school", "s"}},
         "작업경로",
         digit19,
         "1",
         {"g@|WorkPath|1|school|s", "g@|작업경로|1|sample|sample"}},
        {"the English name finds its own mark",
         {{"g@", "WorkPath", "2", "school", "s"}, {"g ", "작업경로", "1", "a", "a"}},
         "WorkPath",
         digit19,
         "2",
         {"g@|WorkPath|2|school|s", "g|작업경로|1|a|a"}},
        {"a deleted mark is no mark",
         {{"g@", "작업경로", "1", "old", "o", true}, {"g ", "작업경로", "2", "b", "b"}},
         "작업경로",
         digit19,
         "2",
         {"*g@|작업경로|1|old|o", "g@|작업경로|2|b|b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        add(c.recs);
        // The last argument is the record to append when nothing is marked and no candidate
        // passes: id2, model and modelid. It is stored with the mark already set.
        const auto got = datastore::ensure_choice('g', K(c.device), c.candidate,
                                                  {"1", K("sample"), K("sample")});
        EXPECT_TRUE(got.marked);
        // The code comes back at the full width of five bytes, so "12" is compared as "12" and
        // three blanks.
        EXPECT_EQ(got.id2, xbase::pad_bytes(c.want_id2, 5));
        // Compares the whole table, which also catches a stray append or a second mark.
        EXPECT_EQ(records(), c.after);
        // A separate look-up confirms that the mark is in the table and not merely in the returned
        // value.
        const auto marked = datastore::marked_choice('g', K(c.device));
        ASSERT_TRUE(marked);
        EXPECT_EQ(marked->recno, got.recno);
    }
}

TEST_F(ConfigRules, SelectChoiceMovesTheMarkWithinOneName) {
    add({{"e ", "회계기간", "", "2002", "y2002"},
         {"e@", "회계기간", "", "2003", "y2003"},
         {"e@", "회계기간", "", "2004", "y2004"},  // a second mark, as an import can leave
         {"e@", "AccountTerm", "", "2005", "y2005"},
         {"g ", "작업경로", "1", "school", "s"}});
    // The cases run one after another on the same table, so each starts from the marks the
    // previous one left. Record 4 has the English name and keeps its own mark throughout. Choosing
    // record 5 shows that a number outside the name marks nothing, yet the name's old mark is
    // cleared all the same.
    struct Case {
        const char* what;
        std::uint32_t recno;
        const char* marks;  // the id1 of records 1 to 5 afterwards
    } cases[] = {
        {"the chosen one gets the mark, every other of the name loses it", 1, "e@|e |e |e@|g "},
        {"choosing the marked one keeps it", 1, "e@|e |e |e@|g "},
        {"a record of another name is not marked", 5, "e |e |e |e@|g "},
        {"another record moves it", 3, "e |e |e@|e@|g "},
        {"0 clears the mark", 0, "e |e |e |e@|g "},
    };
    const std::string term = K("회계기간");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        datastore::select_choice('e', term, c.recno);
        std::string marks;
        for (std::uint32_t r = 1; r <= lc().record_count(); ++r) {
            lc().go(r);
            // Read untrimmed, so an unmarked record shows as "e" and a blank.
            marks += (r == 1 ? "" : "|") + lc().str("id1");
        }
        EXPECT_EQ(marks, c.marks);
    }
    // The English-named record is not counted among the three, and after the final call with 0 the
    // first of them is unmarked.
    const auto all = datastore::choice_records('e', term);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[0].marked);
    EXPECT_EQ(xbase::rtrim(all[2].model), "2004");
}

TEST_F(ConfigRules, ReportTitlesAndApprovalsTakeTheWorkPathsRecordElseTheGeneralOne) {
    const char* weekly = "보고서명2";
    const char* boxes = "결재항목2";
    // A general record has a blank id2, a path's record has the path code there. The approval
    // names run on from model into modelid: three names of 6 bytes with two commas fill the 20
    // bytes of model, and the fourth name stands in modelid.
    const std::vector<Rec> both = {
        {"l@", weekly, "", "       General", ""},
        {"l ", weekly, "12", "  Hall 12", ""},
        {"l@", boxes, "", " 담당 , 실장 , 교감 ", " 교장 "},
        {"l ", boxes, "12", " 영양 , 부장 , 교감 ", " 원장 "},
    };
    struct Case {
        const char* what;
        std::vector<Rec> recs;
        const char* code;
        const char* device;  // of the title
        const char* want_title;
        // Tells which record answered the title look-up. The approval boxes need this help,
        // because the general row in "both" holds the same four names that come back when no row
        // exists.
        FoundIn want_found;
        // Where a case has no approval record, these are the built-in names. The blanks around
        // each name are part of the result.
        std::array<const char*, 4> want_boxes;
    } cases[] = {
        {"the work path's own record",
         both,
         "12   ",
         weekly,
         "  Hall 12",
         FoundIn::work_path,
         {" 영양 ", " 부장 ", " 교감 ", " 원장 "}},
        {"the first four code bytes decide: a meal time under hall 12 is not hall 12",
         both,
         "121  ",
         weekly,
         "       General",
         FoundIn::general,
         {" 담당 ", " 실장 ", " 교감 ", " 교장 "}},
        {"another path falls back to the general record",
         both,
         "13",
         weekly,
         "       General",
         FoundIn::general,
         {" 담당 ", " 실장 ", " 교감 ", " 교장 "}},
        {"no record at all: the fallback",
         {},
         "12",
         weekly,
         "fallback",
         FoundIn::nowhere,
         {" 담당 ", " 실장 ", " 교감 ", " 교장 "}},
        {"of two records of the path the last in key order wins",
         {{"l ", weekly, "12  @", "second", ""}, {"l ", weekly, "12", "first", ""}},
         "12",
         weekly,
         "second",
         FoundIn::work_path,
         {" 담당 ", " 실장 ", " 교감 ", " 교장 "}},
        {"the name is matched whole, not as a prefix",
         {{"l@", "보고서명21", "", "other", ""}},
         "12",
         weekly,
         "fallback",
         FoundIn::nowhere,
         {" 담당 ", " 실장 ", " 교감 ", " 교장 "}},
        {"a title stored under the English name is not the Korean reader's",
         {{"l@", "ReportTitle2", "", "English title", ""}},
         "12",
         weekly,
         "fallback",
         FoundIn::nowhere,
         {" 담당 ", " 실장 ", " 교감 ", " 교장 "}},
        {"and is the English reader's",
         {{"l@", "ReportTitle2", "", "English title", ""}},
         "12",
         "ReportTitle2",
         "English title",
         FoundIn::general,
         {" 담당 ", " 실장 ", " 교감 ", " 교장 "}},
        {"a title of 40 bytes comes back whole, its leading blanks kept",
         {{"l@", weekly, "", "     물품(매입,수선,", "인쇄,임차)품의서"}},
         "12",
         weekly,
         "     물품(매입,수선,인쇄,임차)품의서",
         FoundIn::general,
         {" 담당 ", " 실장 ", " 교감 ", " 교장 "}},
    };
    // Four bytes of the code are compared, blanks included: "121" gives "121 " and misses "12  ",
    // while "12  @" agrees with "12" in those four and so competes with it. The later key wins
    // there, although that row was appended first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        add(c.recs);
        const std::size_t before = lc().record_count();
        EXPECT_EQ(datastore::scan_config('l', K(c.device), c.code).found, c.want_found);
        EXPECT_EQ(xbase::from_cp949(datastore::report_title(K(c.device), c.code, "fallback")),
                  c.want_title);
        // The approval name is the Korean one in each case, even where the title is asked for in
        // English.
        const auto got = datastore::approval_slots(K(boxes), c.code);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], K(c.want_boxes[i])) << i;
        EXPECT_EQ(lc().record_count(), before);  // reading creates nothing
    }
}

// Creation has to be asked for with the fourth argument; the calls in the previous test leave it
// out and append nothing.
TEST_F(ConfigRules, ATitleReaderMayCreateTheGeneralRecordWithItsFallback) {
    // The number is appended to a name in the reader's language, and without a language the Korean
    // name in code page bytes is returned.
    const std::string device = datastore::report_title_device("11");
    EXPECT_EQ(device, K("보고서명11"));
    EXPECT_EQ(datastore::report_title_device("11", "english"), "ReportTitle11");
    EXPECT_EQ(datastore::approval_device("6"), K("결재항목6"));
    EXPECT_EQ(datastore::approval_device("6", "english"), "ApprovalItem6");

    // Five blanks and the text up to the second comma make exactly 20 bytes for model; the
    // remaining 16 go to modelid.
    const std::string fallback = K("     물품(매입,수선,인쇄,임차)품의서");
    // The new row is a general one, with a blank id2, although path "1" asked for it. That is why
    // path "2" finds it below and its own fallback is ignored.
    EXPECT_EQ(datastore::report_title(device, "1", fallback, true), fallback);
    EXPECT_EQ(records(),
              (std::vector<std::string>{"l@|보고서명11||     물품(매입,수선,|인쇄,임차)품의서"}));
    // Found from now on, for every path; nothing more is appended.
    EXPECT_EQ(datastore::report_title(device, "2", "other", true), fallback);
    EXPECT_EQ(lc().record_count(), 1u);

    // A fallback with a syllable across byte 20 is stored split as bytes and
    // read back whole.
    const std::string across = K("a가나다라마바사아자차카");
    const std::string other = datastore::report_title_device("12");
    EXPECT_EQ(datastore::report_title(other, "1", across, true), across);
    lc().go(2);
    // The text has 23 bytes: one letter and eleven syllables of two. The syllable "차" occupies
    // bytes 20 and 21, so model ends with its first half and modelid starts with the second. The
    // parts must be joined as bytes before any conversion, since neither is valid text alone.
    EXPECT_EQ(lc().str("model"), across.substr(0, 20));
    // The different fallback proves that the title was read from the row.
    EXPECT_EQ(datastore::report_title(other, "1", "other", true), across);
}

TEST_F(ConfigRules, WindowPositionsAreStoredAndReadBackPerFormName) {
    // A form with no stored position gives an empty result, not a position of zero.
    EXPECT_FALSE(datastore::window_position("report2"));
    struct Case {
        const char* form;
        datastore::WindowPosition pos;
        // The first number is right-aligned in ten characters, sign included: 120 has seven blanks
        // before it, -8 has eight.
        const char* model;  // as stored
    } cases[] = {
        {"report2", {120, 45}, "       120"},
        {"report3", {-8, 0}, "        -8"},
        {"menu11", {1920, 1080}, "      1920"},
        {"report2", {300, 200}, "       300"},  // moved: the same record
        {"report23", {5, 6}, "         5"},     // a name that begins like another is its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        datastore::store_window_position(c.form, c.pos);
        EXPECT_EQ(datastore::window_position(c.form), c.pos);
        // The key is id1 followed by the device at its full 20 bytes. With the padding, "report2"
        // cannot match "report23". A successful seek also makes the row current for the next line.
        ASSERT_TRUE(lc().seek(xbase::pad_bytes("yl", 2) + xbase::pad_bytes(c.form, 20)));
        EXPECT_EQ(xbase::rtrim(lc().str("model")), c.model);
    }
    // Storing "report23" afterwards has left the moved position of "report2" alone.
    EXPECT_EQ(datastore::window_position("report2"), (datastore::WindowPosition{300, 200}));
    // Five stores under four names: the second one for "report2" replaced its row.
    EXPECT_EQ(lc().record_count(), 4u);
    // A record written by hand, as the table browser can: read like VAL.
    add({{"yl", "tmw", "", "  77xx", " 12.6"}});
    // Leading blanks are skipped and reading stops at the first character that does not belong to
    // the number, so "  77xx" gives 77. The fraction of 12.6 is dropped, not rounded.
    EXPECT_EQ(datastore::window_position("tmw"), (datastore::WindowPosition{77, 12}));

    // Without lconfig open nothing is read or stored.
    xbase::WorkAreas::global().close("lconfig");
    EXPECT_FALSE(datastore::window_position("report2"));
    // Storing with the table closed returns quietly, so a form can call it without checking first.
    datastore::store_window_position("haccp", {1, 2});
    // Even with creation requested, the fallback comes back when there is no open table to append
    // to.
    EXPECT_EQ(datastore::report_title(K("보고서명2"), "1", "fallback", true), "fallback");
}

}  // namespace
