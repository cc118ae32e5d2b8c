// The survey sheet or quotation request of a survey document, and the
// exchange files by which its lines travel between installations.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/globals.h"
#include "ordering/pricelist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace ordering {

namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
Table& t(std::string_view alias) { return areas().get(alias); }
std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

// These two belong together: notes are filled up to row 46, and the five footer rows then end the
// page at 51. A change in the number of footer rows has to be matched here and in the count of
// filler rows in print_rows.
constexpr int page_rows = 51;
constexpr int note_end = 46;
// Two bytes less than the `note` column of the print table, so a full line fits.
constexpr std::size_t memo_width = 128;

// Yields 44 bytes with the padding kept. Lines, orders and exchange files are all matched on this
// exact form.
std::string key_of(const Table& r) {
    return r.str("foodstuffs") + r.str("std1") + r.str("std2") + r.str("unit");
}

// 12345 -> "    12,345": whole units with thousands separators in 10
// characters, blank for 0.
std::string money10(long long v) {
    // A zero stays an empty string and comes out as ten blanks, so the column looks empty instead
    // of showing 0.
    std::string s;
    if (v != 0) {
        const std::string digits = std::to_string(v < 0 ? -v : v);
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // A comma goes in wherever the digits left are a multiple of three: in 1234567 before
            // the 2 (six left) and before the 5 (three left).
            if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
            s += digits[i];
        }
        // The sign is added last so that it does not count as a digit in the grouping.
        if (v < 0) s = "-" + s;
    }
    return std::string(s.size() < 10 ? 10 - s.size() : 0, ' ') + s;
}

// `unit` keeps the fraction for comparing with survey prices; `text` is the truncated form for
// printing. Both mean something only when `found` is set.
struct Order {
    bool found = false;
    double unit = 0;
    std::string text;
};
// The first order of the foodstuff in the order range, in date order.
Order order_of(std::string_view k) {
    Order o;
    // A table that is not open is treated like one without a matching order: the price column
    // stays blank and printing goes on.
    Table* orders = areas().find("sctdfood");
    if (orders == nullptr) return o;
    orders->set_order("ctdfy");
    for (orders->go_top(); !orders->eof(); orders->skip(1)) {
        // Rows with a quantity of 0 or less are passed over, which also keeps the division below
        // from a zero divisor.
        if (key_of(*orders) != k || orders->num("order") <= 0) continue;
        o.found = true;
        o.unit = orders->num("price") / orders->num("order");
        // A price of 25000 for a quantity of 20 gives 1250 and the text "     1,250(05/17)": ten
        // characters plus seven, the full 17 of the orderprice column.
        o.text = money10(static_cast<long long>(std::trunc(o.unit))) + "(" + orders->str("mm") +
                 "/" + orders->str("dd") + ")";
        break;
    }
    return o;
}

// Splits at CR LF first and then cuts each piece to the memo width, so a plain ASCII line of 300
// characters becomes rows of 128, 128 and 44. A note of blanks only gives no rows at all.
std::vector<std::string> note_text_lines(std::string_view note) {
    std::vector<std::string> out;
    if (xbase::rtrim(note).empty()) return out;
    std::size_t at = 0;
    while (at <= note.size()) {
        std::size_t end = note.find("\r\n", at);
        if (end == std::string_view::npos) end = note.size();
        std::string_view line = note.substr(at, end - at);
        // The body runs at least once, so an empty line inside the note still yields one empty row
        // and the spacing of the text is kept.
        do {
            const std::size_t n = xbase::safe_cut_length(line, memo_width);
            out.emplace_back(line.substr(0, n));
            line.remove_prefix(n);
        } while (!line.empty());
        if (end == note.size()) break;
        at = end + 2;
    }
    return out;
}

}  // namespace

int note_lines(std::string_view note) { return static_cast<int>(note_text_lines(note).size()); }

// Needs prclistl to stand on the document to print. The lines are first collected in category
// order, then turned into item rows with group headings, and finally the page is filled up with
// blank rows, the trend note and the footer. The row order is the printed order, so later steps
// rely on the counts of the earlier ones.
PrintRows print_rows(const PrintOptions& o) {
    PrintRows out;
    Table& docs = t("prclistl");
    const std::string docno = docs.str("docno");
    // The scratch copy of the document's lines in category order.
    struct Line {
        std::string sort1, sort2, fss, key, std2, unit;
        double m[3];
    };
    std::vector<Line> lines;
    {
        const fs::path folder = platform::host_path("");
        // The user name in the file name gives each user a scratch table of their own in the
        // program folder.
        const fs::path scratch = platform::join_checked(
            folder, "pl" + std::string(xbase::rtrim(core::g().cuser)) + ".dbf");
        Table::create(scratch, {{"sort1", 'C', 10},
                                {"sort2", 'C', 10},
                                {"fss", 'C', 20},
                                {"foodstuffs", 'C', 20},
                                {"std1", 'C', 10},
                                {"std2", 'C', 10},
                                {"unit", 'C', 4},
                                {"market1", 'N', 8},
                                {"market2", 'N', 8},
                                {"market3", 'N', 8}});
        auto pl = Table::open(scratch, xbase::OpenMode::exclusive);
        Table& src = t("prclist");
        const std::string order = src.order();
        // The headings below appear wherever the category differs from the line before, so lines
        // of one category have to be adjacent.
        src.set_order("sort");
        for (src.go_top(); !src.eof(); src.skip(1)) {
            if (src.str("docno") != docno) continue;
            pl->append_blank();
            for (const char* f : {"sort1", "sort2", "fss", "foodstuffs", "std1", "std2", "unit"})
                pl->replace(f, src.str(f));
            // Prices are cut to whole units here, so lowest_price and the adjusted price also work
            // with the truncated values.
            for (const char* f : {"market1", "market2", "market3"})
                pl->replace(f, std::trunc(src.num(f)));
        }
        src.set_order(order);
        pl->flush();
        for (pl->go_top(); !pl->eof(); pl->skip(1))
            lines.push_back({pl->str("sort1"),
                             pl->str("sort2"),
                             pl->str("fss"),
                             key_of(*pl),
                             pl->str("std2"),
                             pl->str("unit"),
                             {pl->num("market1"), pl->num("market2"), pl->num("market3")}});
    }
    auto& rows = out.rows;
    const bool survey = o.kind == SurveyKind::survey;
    std::string main = lines.empty() ? "" : lines.front().sort1;
    std::string sub = lines.empty() ? "" : lines.front().sort2;
    bool single_main = true, single_sub = true;
    auto heading = [&](const std::string& fss) {
        PrintRow r;
        r.fss = fss;
        rows.push_back(r);
    };
    auto sub_heading = [&] { heading("     -" + sub); };
    // The heading of the first group is written ahead of the loop, which only reacts to changes.
    if (o.grouping != Grouping::all) heading(main);
    if (o.grouping == Grouping::sub) sub_heading();
    for (const Line& l : lines) {
        if (o.grouping != Grouping::all) {
            if (l.sort1 != main) {
                main = l.sort1;
                single_main = false;
                heading(main);
            }
            if (o.grouping == Grouping::sub && l.sort2 != sub) {
                sub = l.sort2;
                single_sub = false;
                sub_heading();
            }
        }
        PrintRow r;
        r.fss = l.fss;
        r.std2 = l.std2;
        r.unit = l.unit;
        // A quotation request keeps the item but leaves the prices at 0, as they are for the
        // market to fill in.
        if (survey) {
            r.market1 = l.m[0];
            r.market2 = l.m[1];
            r.market3 = l.m[2];
            const Order order = order_of(l.key);
            if (order.found) r.orderprice = order.text;
            if (o.adjusted) {
                // The difference between ordered and lowest surveyed unit price: ordered at 1250
                // with a lowest of 1100 gives 150, and a cheaper order gives a negative value. It
                // stays 0 without an order, without a price above 0, or when both are equal.
                const double low = lowest_price(l.m[0], l.m[1], l.m[2]);
                if (low > 0 && order.found && order.unit != low) r.buyprice = order.unit - low;
            }
        }
        rows.push_back(r);
    }
    // With a single group a heading inside the table is pointless, so its name moves to the page
    // label and the row is removed. This has to happen before the filler rows are counted.
    if (o.grouping == Grouping::main && single_main) {
        out.label = trimmed(main);
        rows.erase(rows.begin());
    } else if (o.grouping == Grouping::sub && single_sub) {
        out.label = trimmed(main) + "-" + trimmed(sub);
        // Grouping by sub put two headings at the front, the main name and the sub name.
        rows.erase(rows.begin(), rows.begin() + 2);
    }
    const std::string note = docs.str("note3");
    const auto note_rows = note_text_lines(note);
    const int m = static_cast<int>(note_rows.size());
    // The 6 is the note's title row plus five footer rows. With 20 rows and 7 note lines, 51 - 33
    // = 18 fillers are added; 20 + 18 + 1 + 7 gives 46, and the footer ends at 51.
    int k = page_rows - (static_cast<int>(rows.size()) + m + 6);
    // A short note still gets room for five rows. With 20 rows and 2 note lines, 23 becomes 20
    // fillers, and the loop further down adds three empty note rows to reach 46. The result may
    // fall below 0, and then no filler is added.
    if (k > 0 && m < 5) k = k - 5 + m;
    for (int i = 0; i < k; ++i) {
        PrintRow r;
        r.unit = "_";
        rows.push_back(r);
    }
    auto note_row = [&](const std::string& text, int id) {
        PrintRow r;
        r.note = text;
        r.id = id;
        rows.push_back(r);
    };
    note_row(K("※주간시장동향"), 2);
    // The trend note appears on the survey sheet only; the quotation request gets one blank row,
    // and the loop below makes up the rest.
    if (survey)
        for (const auto& l : note_rows) note_row(l, 2);
    else
        note_row(std::string(10, ' '), 2);
    while (static_cast<int>(rows.size()) < note_end) note_row("", 2);
    // Marks where the note block ends. It has to be set after the padding and before the first
    // footer row, so that it lands on the last note row.
    rows.back().id = 1;
    note_row("", 3);
    const std::string d = o.survey_date;
    // Takes year, month and day from positions 0, 5 and 8 of "2003.05.17". The length tests matter
    // because substr throws when it starts beyond the end; a shorter date prints blanks for the
    // missing parts.
    const std::string when = K("♠조사일시: ") + d.substr(0, std::min<std::size_t>(4, d.size())) +
                             K(" 년  ") + (d.size() >= 7 ? d.substr(5, 2) : "") + K(" 월  ") +
                             (d.size() >= 10 ? d.substr(8, 2) : "") + K(" 일  ") + o.weekday +
                             K(" 요일  09:00~13:00");
    // Both branches add four rows. Together with the empty one above they form the five footer
    // rows that the page count assumes.
    if (survey) {
        note_row(K("♠시장명: A=") + trimmed(docs.str("market1")) +
                     ", B=" + trimmed(docs.str("market2")) + ", C=" + trimmed(docs.str("market3")),
                 3);
        note_row(when, 3);
        note_row(K("♠조사자: ") + docs.str("note1"), 3);
        note_row(std::string(12, ' ') + docs.str("note2"), 3);
    } else {
        const std::string blank(40, ' ');
        note_row(K("♠시장명: A=") + blank + ", B=" + blank + ", C=" + blank, 3);
        note_row(when, 3);
        note_row(K("♠조사자: "), 3);
        note_row("", 3);
    }
    return out;
}

// Creates the table anew from the rows in the given order. The `memo` column is part of the
// structure but gets no value here.
void write_print_table(const fs::path& dbf, const std::vector<PrintRow>& rows) {
    Table::create(dbf, {{"fss", 'C', 20},
                        {"std2", 'C', 10},
                        {"unit", 'C', 4},
                        {"market1", 'N', 8},
                        {"market2", 'N', 8},
                        {"market3", 'N', 8},
                        {"orderprice", 'C', 17},
                        {"buyprice", 'N', 8},
                        {"memo", 'C', 10},
                        {"note", 'C', 130},
                        {"id", 'N', 1}});
    auto out = Table::open(dbf, xbase::OpenMode::exclusive);
    for (const PrintRow& r : rows) {
        out->append_blank();
        out->replace("fss", r.fss);
        out->replace("std2", r.std2);
        out->replace("unit", r.unit);
        out->replace("market1", r.market1);
        out->replace("market2", r.market2);
        out->replace("market3", r.market3);
        out->replace("orderprice", r.orderprice);
        out->replace("buyprice", r.buyprice);
        out->replace("note", r.note);
        out->replace("id", static_cast<double>(r.id));
    }
    out->flush();
}

// Looks for captions in three steps: the row whose id2 begins with the first four characters of
// the work path, else the first "l@" row, else the fixed text at the end.
std::string approval_captions() {
    Table* lc = areas().find("lconfig");
    // Padded to the field width, because the comparison below is with the stored, blank-filled
    // value.
    const std::string device = xbase::pad_bytes(K("결재항목1"), 20);
    if (lc != nullptr) {
        const std::string path4 = core::g().ldata(7).substr(0, 4);
        std::string fallback;
        bool have_fallback = false;
        const std::uint32_t at = lc->recno();
        const std::string order = lc->order();
        // Scans by record number, so the first matching row in the file decides.
        lc->set_order("");
        std::string found;
        bool have = false;
        for (lc->go_top(); !lc->eof() && !have; lc->skip(1)) {
            if (lc->str("device") != device) continue;
            const std::string id1 = lc->str("id1"), id2 = lc->str("id2");
            const std::string captions = std::string(xbase::rtrim(lc->str("model"))) + "," +
                                         std::string(xbase::rtrim(lc->str("modelid")));
            // Only remembered, not returned at once, since a row for the work path may still
            // follow and takes precedence.
            if (id1 == "l@" && !have_fallback) {
                fallback = captions;
                have_fallback = true;
            }
            // The test for an empty path4 is needed because starts_with is true for an empty
            // prefix, and any other "l" row would then match.
            if (id1.starts_with("l") && id1 != "l@" && !path4.empty() && id2.starts_with(path4)) {
                found = captions;
                have = true;
            }
        }
        // lconfig is shared with other code such as survey_position, so its order and row are put
        // back before any result is returned.
        lc->set_order(order);
        lc->go(at);
        if (have) return found;
        if (have_fallback) return fallback;
    }
    return K(" 담당 , 실장 , 교감 , 교장 ");
}

void doform(std::string_view mode, SurveyKind kind, std::string_view label,
            const fs::path& program_folder) {
    printrunner::JobHeader h;
    h.report = "pricelist1";
    h.mode = std::string(mode);
    // Only the survey sheet carries approval captions; the quotation request passes an empty
    // second title.
    if (kind == SurveyKind::survey)
        h.title = {K("시장물가조사서"), approval_captions()};
    else
        h.title = {K("단가견적의뢰서"), ""};
    h.line(1) = {core::g().ldata(1), std::string(label)};
    printrunner::doform(h, program_folder);
}

bool print_document(std::string_view mode, const PrintOptions& o,
                    printrunner::WaitObserver& observer,
                    const std::function<void(const fs::path&)>& review,
                    const fs::path& runner_folder) {
    const fs::path folder = platform::host_path("");
    // Comes before anything is written, because the hand-off table may still belong to an earlier
    // print job. A user who gives up waiting leaves that job untouched.
    if (!printrunner::wait_for_free_handoff(folder, observer)) return false;
    const PrintRows rows = print_rows(o);
    const fs::path dbf = printrunner::handoff_dbf(folder);
    write_print_table(dbf, rows.rows);
    // The review works on the table on disk, so corrections made there are what gets printed. The
    // header follows it and the runner starts last, when both parts of the hand-off are complete.
    if (review) review(dbf);
    doform(mode, o.kind, rows.label, folder);
    printrunner::start_runner(runner_folder);
    return true;
}

// ---------------------------------------------------------------- exchange

namespace {

fs::path webmail(const char* sub) {
    return platform::join_checked(platform::join_checked(platform::host_path(""), "webmail"), sub);
}

// The exchange file's structure is that of the lines, field by field.
bool same_structure(const Table& file, const Table& lines) {
    // Fields must agree in number, order, type, width and decimals; only the case of the names may
    // differ. This is checked before any row is read, since paste_exchange_file reads fields by
    // name.
    const auto& a = file.fields();
    const auto& b = lines.fields();
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!xbase::ascii_iequals(a[i].name, b[i].name) || a[i].type != b[i].type ||
            a[i].width != b[i].width || a[i].decimals != b[i].decimals)
            return false;
    return true;
}

void put_key(Table& r, std::string_view k) {
    const std::string key = xbase::pad_bytes(k, 44);
    r.replace("foodstuffs", key.substr(0, 20));
    r.replace("std1", key.substr(20, 10));
    r.replace("std2", key.substr(30, 10));
    r.replace("unit", key.substr(40, 4));
}

}  // namespace

// "ABCDEF" with document "200305401" gives "ABCD0540". A number of four bytes or less adds
// nothing, and trailing blanks are dropped so that they do not end up in the file name.
std::string exchange_name(std::string_view institution, std::string_view docno) {
    const std::string head = xbase::cut_bytes(institution, 4);
    const std::string part = docno.size() > 4 ? std::string(docno.substr(4, 4)) : "";
    return std::string(xbase::rtrim(head + part));
}

bool write_exchange_file() {
    Table& docs = t("prclistl");
    if (docs.eof()) return false;
    const std::string docno = docs.str("docno");
    const std::string name = exchange_name(core::g().ldata(1), docno);
    if (platform::message_box("전송용 File을 Webmail\\Sending에생성합니다\nFile명:" +
                                  xbase::from_cp949(name) + ".dbf",
                              "morva95", platform::Buttons::ok_cancel, platform::Icon::question,
                              platform::Answer::cancel) != platform::Answer::ok)
        return false;
    fs::path target;
    try {
        // The name contains part of the institution's name, which may hold characters that a file
        // name cannot; the error is caught and reported before any file is created.
        target = platform::join_checked(webmail("sending"), name + ".dbf");
    } catch (const xbase::Error&) {
        platform::message_box("전송 File명으로 쓸 수 없는 기관명입니다: " + xbase::from_cp949(name),
                              "morva95", platform::Buttons::ok, platform::Icon::stop);
        return false;
    }
    Table& lines = t("prclist");
    // Written beside and renamed, so that a failed write leaves the earlier file.
    const fs::path beside = target.parent_path() / (target.stem().string() + ".new.dbf");
    {
        // Taking the structure from prclist itself is what lets the file pass same_structure at
        // the receiving end.
        Table::create(beside, lines.structure());
        auto out = Table::open(beside, xbase::OpenMode::exclusive);
        const std::uint32_t at = lines.recno();
        const std::string order = lines.order();
        // Sets the rows down in category order. The old order and row are restored after the loop,
        // since prclist is the shared look-up view.
        lines.set_order("sort");
        for (lines.go_top(); !lines.eof(); lines.skip(1)) {
            if (lines.str("docno") != docno) continue;
            out->append_blank();
            // The number is left blank because it belongs to this installation; the receiver files
            // the lines under its own current document.
            for (const auto& f : lines.fields())
                if (!xbase::ascii_iequals(f.name, "docno")) out->replace(f.name, lines.str(f.name));
        }
        lines.set_order(order);
        lines.go(at);
        out->flush();
    }
    // Happens after the block in which `out` lives, so the table is finished before it takes the
    // final name. An earlier file of that name is replaced.
    fs::rename(beside, target);
    return true;
}

// Merges the file into three tables: missing categories and items are created, and the lines go
// into the current document. sfdbf5 is not written, so unit prices change only through line_edited
// or apply_to_base.
bool paste_exchange_file() {
    Table& docs = t("prclistl");
    if (docs.eof()) return false;
    platform::FileQuery q;
    q.prompt = "자료 File을 지정하여 주십시오";
    q.types = "dbf";
    q.type_label = "DataBase";
    q.folder = webmail("recieved").string();
    const std::string chosen = platform::dialogs().open_file(q);
    if (chosen.empty()) return false;
    struct Row {
        std::string sort1, sort2, fss, key;
        double m[3];
    };
    std::vector<Row> rows;
    {
        // Read whole before anything is written: a damaged file changes nothing.
        auto file = Table::open(fs::path(chosen));
        if (!same_structure(*file, t("prclist"))) {
            platform::message_box("시장물가 전송 File의 형식이 아닙니다.", "morva95",
                                  platform::Buttons::ok, platform::Icon::stop);
            return false;
        }
        for (file->go_top(); !file->eof(); file->skip(1))
            rows.push_back({file->str("sort1"),
                            file->str("sort2"),
                            file->str("fss"),
                            key_of(*file),
                            {file->num("market1"), file->num("market2"), file->num("market3")}});
    }
    const std::string docno = docs.str("docno");
    Table& a = t("asort");
    Table& items = t("prclista");
    Table& lines = t("prclist");
    const std::string item_order = items.order(), line_order = lines.order();
    // Under this order the seek key is sort1 + sort2 + the 44-byte key. The category is thus part
    // of the match, and the same foodstuff under two categories stays two items and two lines.
    items.set_order("sort");
    lines.set_order("sort");
    for (const Row& r : rows) {
        a.set_order("asort");
        // Adds the category if it is unknown here, so that the pasted items have a place in the
        // tree.
        if (!a.seek(r.sort1 + r.sort2)) {
            a.append_blank();
            a.replace("sort1", r.sort1);
            a.replace("sort2", r.sort2);
            a.flush();
        }
        const std::string k = r.sort1 + r.sort2 + r.key;
        if (!items.seek(k)) {
            items.append_blank();
            const std::uint32_t at = items.recno();
            items.replace("sort1", r.sort1);
            items.replace("sort2", r.sort2);
            items.replace("fss", r.fss);
            put_key(items, r.key);
            items.flush();
            items.go(at);
        }
        // Applies to found and new items alike, so zeros in the file also overwrite earlier
        // prices. If the file holds the same key twice, the later row wins.
        for (int m = 0; m < 3; ++m) items.replace("market" + std::to_string(m + 1), r.m[m]);
        items.flush();
        // The name is taken from the item and not from the file, so an item that already exists
        // here keeps its local name in the new line too.
        const std::string fss = items.str("fss");
        if (!lines.seek(k)) {  // the view is held to the current document
            lines.append_blank();
            const std::uint32_t at = lines.recno();
            lines.replace("docno", docno);
            lines.replace("sort1", r.sort1);
            lines.replace("sort2", r.sort2);
            lines.replace("fss", fss);
            put_key(lines, r.key);
            lines.flush();
            lines.go(at);
        }
        for (int m = 0; m < 3; ++m) lines.replace("market" + std::to_string(m + 1), r.m[m]);
        lines.flush();
    }
    // Both tables go back to their previous orders, because other code may seek by the tag that
    // was set before.
    items.set_order(item_order);
    lines.set_order(line_order);
    return true;
}

}  // namespace ordering
