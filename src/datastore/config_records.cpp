/*
 * Builds two constant lists on first use and answers look-ups on them: the lconfig record
 * catalogue and the ldefine default texts. build() fills the first through Builder;
 * build_ldefine() then derives rows from the localised records and adds further messages and
 * labels. Both lists stay UTF-8, and conversion to CP949 happens only in default_model and
 * default_modelid. The look-ups scan from the front, so the order of entries decides which of two
 * matches is returned, and the pointers they return stay valid because the lists do not change
 * once built.
 */
#include "datastore/config_records.h"

#include "xbase/codepage.h"

namespace datastore {

namespace {

// The arguments come in changedefine's order (screen, keyword, English, Korean), while DeviceName
// stores Korean, English, screen, keyword. The braces are positional and all four are strings, so
// a swap here would still compile.
DeviceName loc(std::string screen, std::string keyword, std::string english, std::string korean) {
    return {NameKind::localised, std::move(korean), std::move(english), std::move(screen),
            std::move(keyword)};
}
DeviceName item(std::string korean, std::string english) {
    return {NameKind::item, std::move(korean), std::move(english), {}, {}};
}
DeviceName fixed(std::string korean) { return {NameKind::fixed, std::move(korean), {}, {}, {}}; }
// The word goes into both language fields, so find_config_record matches it either way and
// device_name returns it whatever the language.
DeviceName word(std::string w) { return {NameKind::word, w, w, {}, {}}; }

// n must not be negative: the cast would turn it into a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Collects the records in call order. That order matters to find_config_record, which takes the
// first match.
struct Builder {
    std::vector<ConfigRecordDef> v;
    // A record with defaults (Korean and English; English empty = the Korean ones).
    void rec(std::string id1, std::string other, DeviceName dev, std::string id2, std::string model,
             std::string modelid, std::string model_en, std::string modelid_en,
             std::string meaning) {
        // The values follow the field order of ConfigRecordDef; the literal true is has_default.
        // The English defaults are stored just as given, blank ones included.
        v.push_back({std::move(id1), std::move(other), std::move(dev), std::move(id2), true,
                     std::move(model), std::move(modelid), std::move(model_en),
                     std::move(modelid_en), std::move(meaning)});
    }
    void same(std::string id1, std::string other, DeviceName dev, std::string id2,
              std::string model, std::string modelid, std::string meaning) {
        // Copies for the English side must be taken before the call below, which moves model and
        // modelid away.
        std::string m = model, mi = modelid;
        rec(std::move(id1), std::move(other), std::move(dev), std::move(id2), std::move(model),
            std::move(modelid), std::move(m), std::move(mi), std::move(meaning));
    }
    // A record the program chooses among or fills elsewhere, with no default.
    void bare(std::string id1, std::string other, DeviceName dev, std::string id2,
              std::string meaning) {
        // The false is has_default and the four empty braces are the Korean and English defaults,
        // so default_model and default_modelid give empty strings for such a record.
        v.push_back({std::move(id1),
                     std::move(other),
                     std::move(dev),
                     std::move(id2),
                     false,
                     {},
                     {},
                     {},
                     {},
                     std::move(meaning)});
    }
};

std::vector<ConfigRecordDef> build() {
    Builder b;
    // c: drives.
    b.same("c@", "c ", loc("lconfig", "basedatadrive", "BaseData Drive", "기초자료 Drive"), "",
           "C (HDD) Drive", "",
           "model: label; modelid: drive and folder prefix of basedata\\ (blank = program "
           "folder); per path: id2 = first 4 code bytes");
    b.same("c@", "c ", loc("lconfig", "workdrive", "Work Drive", "작업 Drive"), "", "C (HDD) Drive",
           "", "modelid: prefix of workdata\\ and of every common folder");
    b.same("c@", "c ", fixed("백업 Drive"), "", "E (이동) Drive", "",
           "modelid: prefix of the backup folder backup\\");
    // e: account terms.
    b.same("e@", "e ", loc("lconfig", "accountterm", "AccountTerm", "회계기간"), "", "2002Year", "",
           "e@ the selected term; model: term label; modelid: term folder, last level of "
           "the work folder and of every common folder");
    // f: table names.
    b.same("f@", "f ", loc("lconfig", "menufile", "Menu File", "메뉴 File"), "", "Morva Data",
           "sfdbf", "modelid: base name of the recipe tables (ldir(3))");
    b.bare("f@", "f ", fixed("발주 File"), "",
           "modelid: order-file table of the base folder; id2 the whole work-path code; "
           "without a record the order file is ctfood");
    // g: work-path tree and meal days.
    b.rec("g@", "g ", loc("lconfig", "workpath", "WorkPath", "작업경로"), "1", "탈빅컴퓨터",
          "talvik", "TalvikComputer", "talvik",
          "a node: id2 = work-path code (1 to 4 bytes, \"@\" in byte 5 for a combined node); "
          "model: name; modelid: folder of the level; g@ the selected node");
    // Two entries for this device answer to id1 "g ": the node entry above lists it as id1_other
    // and comes first, so find_config_record returns that one. Swapping the two would change the
    // result.
    b.rec("g ", "", loc("lconfig", "workpath", "WorkPath", "작업경로"), "0   ", "종합", "종합",
          "Overall", "Overall", "the overall node made by the login form (workpath-0-model)");
    b.bare("g@", "g ", fixed("작업일수"), "",
           "modelid byte 1: meals on 5, 6 or 7 days a week; one record per choice");
    // h: HACCP options.
    b.same("h ", "", loc("haccp", "Excel-Option", "HACCP ExcelOption", "HACCP 엑셀옵션"), "",
           "111111111", "111111111", "switches of the two groups of the HACCP spreadsheet export");
    // One default per page, as text, page n at index n - 1: page 1 gets "13" and page 13 gets
    // "12". The array and the loop bound must change together.
    const char* lines[] = {"13", "15", "4", "6", "4", "14", "14", "12", "12", "11", "5", "4", "12"};
    for (int page = 1; page <= 13; ++page) {
        const std::string n = std::to_string(page);
        // The page number is followed by a fixed 1 in the keyword, so page 1 gives
        // "spinner11-value" and page 13 "spinner131-value". Each page thus has a keyword, and so
        // an ldefine row, of its own.
        b.same("h ", "",
               loc("haccp", "spinner" + n + "1-value", "Lines of HACCPpage" + n,
                   "HACCP page" + n + " Line수"),
               "", "", lines[page - 1], "modelid: lines on HACCP page " + n);
    }
    b.same("h ", "", loc("haccp", "combobox1-caption", "HACCP SourceData", "HACCP 기준자료"), "",
           "", "1", "modelid: source-data choice 1 to 4");
    // l: approval captions per document digit.
    const char* approvals[] = {"ordering documents", "weekly plan",
                               "daily meal log",     "stock journal and stock list",
                               "weekly menu sheet",  "HACCP log"};
    for (int d = 1; d <= 6; ++d) {
        const std::string n = std::to_string(d);
        // Each Korean caption takes six bytes in CP949 and is followed by a comma, so the three
        // start at bytes 0, 7 and 14 and fill the 20 bytes of model exactly. approval_slots cuts
        // at these fixed offsets and does not look for commas, so a caption of another length
        // would shift the ones behind it.
        b.rec("l@", "l ", item("결재항목" + n, "ApprovalItem" + n), "", " 담당 , 실장 , 교감 ",
              " 교장 ", "charge,senior,vice", "master",
              std::string("approval boxes 1-3 in model, box 4 in modelid: ") + approvals[d - 1]);
    }
    // l: report titles (model + modelid, leading blanks centre the title).
    struct Title {
        // The number is text because it is only appended to the device name, as in
        // "ReportTitle171".
        const char* no;
        std::string model, modelid, model_en, modelid_en;
    };
    // A title runs on from model into modelid, so a first half that continues must fill 20 bytes
    // in CP949. Here 5 blanks and 15 bytes of text make 20; a shorter half would be padded and
    // leave a gap in the middle of the title.
    const std::string request = blanks(5) + "물품(매입,수선,";
    // Exactly 20 bytes, cut inside the word "repair"; the second half goes on with
    // "air,print,rent".
    const std::string request_en = "ArticleOrder(buy,rep";
    const Title titles[] = {
        {"11", request, "인쇄,임차)품의서", request_en, "air,print,rent) Plan"},
        {"12", blanks(9) + "물품 매입계", "획및 검수", blanks(5) + "Article Buying ",
         "Plan & Checkup"},
        {"13", request, "인쇄,임차)품의서", request_en, "air,print,rent) Plan"},
        {"14", request, "인쇄,임차)품의서", request_en, "air,print,rent) Plan"},
        {"15", request, "인쇄,임차)명세서", request_en, "air,print,rent) List"},
        {"16", blanks(13) + "시장 물", "가 조사서", blanks(10) + "Market Pri", "ces Report"},
        {"171", request, "인쇄,임차)검수서", blanks(1) + "Article(buy,repair,",
         "print,rent) Checkup"},
        {"172", blanks(9) + "식품구입및 ", "검수일지", blanks(5) + "Article Buying ",
         "Plan & DailyCheckup"},
        {"181", blanks(14) + "업체별", "결산서", blanks(10) + "Accounts b", "y Enterprises"},
        {"182", blanks(14) + "물품별", "결산서", blanks(11) + "Accounts ", "by Articles"},
        {"2", blanks(7) + "주 간 식 단및", " 예 산 계 획", blanks(9) + "Weekly Menu",
         " & Cost Plan"},
        {"3", "급  식  일  지", "", "Daily Report", ""},
        {"41", "수  불  일  지", "", "InOutput Report", ""},
        {"42", "재  고  현  황", "", "Inventory Report", ""},
        {"5", "식  단  표", "", "Menu Sheet", ""},
        {"6", blanks(2) + "HACCP 일지", "", "DailyReport of HACCP", ""},
    };
    // The names formed here must equal those of report_title_device: number 171 gives
    // "ReportTitle171" in English. A new title needs a number not yet in the table, since the
    // first match hides later ones.
    for (const auto& t : titles)
        b.rec("l@", "l ", item(std::string("보고서명") + t.no, std::string("ReportTitle") + t.no),
              "", t.model, t.modelid, t.model_en, t.modelid_en,
              std::string("report title ") + t.no + ": model followed by modelid");
    // l: other labels and switches.
    b.rec("l@", "", item("건명", "SubjectTitle"), "", "급식재료구입", "", "foodstuffs order", "",
          "subject line of the purchase requests, 40 bytes split at byte 20");
    b.rec("l@", "", item("조사장소", "ResearchMarket"), "", "가락동", "노량진", "Newyork", "Venice",
          "names of survey markets 1 and 2");
    const char* daylog[][2] = {{"연급식회수,총액,구분", "9 정원"},
                               {"위생원,일인당,정원", "8 급식"},
                               {"잡급원,기증품,급식", "9 우유"},
                               {"봉사자,생산품,우유", "A기타사항"}};
    // Names count from 1 and rows from 0: 급식일지2 takes row 1, with model "위생원,일인당,정원" and modelid
    // "8 급식", whose first byte 8 is the head-count group.
    for (int i = 1; i <= 4; ++i)
        b.same("l@", "l ", fixed("급식일지" + std::to_string(i)), "", daylog[i - 1][0],
               daylog[i - 1][1],
               "three daily-log captions; modelid byte 1 the head-count group, bytes 2-9 its "
               "caption");
    // The switch value sits in modelid, while model only holds a readable label. The device is
    // fixed, so the same row is meant in both languages.
    b.same("l@", "", fixed("자동작성2"), "", "주간계획 자동작성", "OFF",
           "ON: compose the weekly plan automatically");
    b.same("l@", "", fixed("자동작성3"), "", "급식일지 자동작성", "OFF",
           "ON: compose the daily log automatically");
    b.same("l@", "", fixed("영양소수3"), "", "급식일지 영양소수", "9",
           "number of nutrients in the daily log");
    b.same("l ", "", fixed("식품재료정렬순서"), "", "경비계산", "2",
           "list order of the cost sheet, 1 to 4");
    // o: ordering options.
    b.rec("o@", "o ", item("발주서인쇄", "OrderPlanPrint"), "", "시행결의", ".T.", "ExecutePrint",
          ".T.", ".T. prints the execution-resolution block of the order documents");
    // The ldefine row derived from this record has the keyword "combobox2-item36". build_ldefine
    // adds a second row with the same texts under "PreOrderDates", so a change of wording has to
    // be made in both places.
    b.same("o ", "", loc("options", "combobox2-item36", "PreOrderDates", "사전발주일자"), "", "",
           "",
           "id2 the whole work-path code; model: node name; modelid: days by which the "
           "common order copy of a day's cost list is dated earlier (blank or 0 = same day)");
    b.bare("o@", "o ", fixed("발주서양식"), "", "model 주간양식 weekly or 월간양식 monthly");
    b.same("o@", "", fixed("발주서선택"), "", "주간양식(종,날짜)", "",
           "the order document chosen last in the order print screen");
    // p: common and upper folders, postal picker memory.
    const char* kinds[][3] = {{"comnpathorder", "ComnPathOrder", "공통경로발주"},
                              {"comnpathinout", "ComnPathInOut", "공통경로입출"},
                              {"comnpathdayrep", "ComnPathDayRep", "공통경로일지"},
                              {"upperpathorder", "UpperPathOrder", "상위경로발주"},
                              {"upperpathinout", "UpperPathInOut", "상위경로입출"}};
    // The columns are keyword, English and Korean name. The records are bare because no folder can
    // be assumed: a missing record means that the kind is absent.
    for (const auto& k : kinds)
        b.bare("p@", "p ", loc("lconfig", k[0], k[1], k[2]), "",
               "model: name of the node whose folder is shared; modelid: folder under "
               "workdata\\; p@ the active folder, p per path or remembered");
    // The leading blanks are part of id2: two bytes at levels 1 and 2, three bytes at level 3.
    b.same("p ", "", fixed("우편번호1"), " 1", "", "", "code part chosen at level 1");
    b.same("p ", "", fixed("우편번호2"), " 1", "", "", "code part chosen at level 2");
    b.same("p ", "", fixed("우편번호3"), "  1", "", "", "code part chosen at level 3");
    b.same("p ", "", fixed("우편번호4"), "", "", "100-001", "last postal code chosen");
    // s: nutrient columns.
    b.bare("s@", "s ", loc("lconfig", "nutritionitems", "NutritionItems", "표준영양성분"), "01",
           "id2 01 to 40; model: label and unit; modelid: field of sfdbf5; s@ shown, s hidden");
    // Shares id1 "s@" with the nutrient columns but has a device of its own, so a look-up by
    // device keeps the two apart.
    b.same("s@", "", fixed("표준영양2"), "", "권장영양인쇄함", "OFF",
           "ON: the daily log prints the recommended intakes");
    // u: nutrition standard.
    b.same("u@", "u ", loc("lconfig", "standardsetting", "StandardSetting", "기준환경"), "",
           "Morva Data", "el22",
           "modelid: nutrition standard code (el22 ju22 se22 ej22 js22 es22 ot22); per path "
           "with 1 to 4 code bytes");
    // y: window positions.
    for (const char* form : {"cscode41", "haccp", "lbase11", "lbase21", "lbase51", "menu11",
                             "menu12", "menu21", "menu211", "menu213", "menu311", "menu312",
                             "menu313", "mprint", "posddd", "report2", "report3", "tmw", "webmail"})
        b.bare("yl", "", word(form), "", "model: left edge; modelid: top edge (10 characters)");
    b.bare("y ", "", word("cuser"), "oprcl",
           "device the workstation name; left and top of the price survey in 4 characters");
    // z: single settings.
    b.same("z@", "", word("language"), "", "", "local", "modelid english selects English texts");
    // For an item record device_name gives 사용자 or User, so config_value looks under a different
    // device after a change of language.
    b.rec("z@", "", item("사용자", "User"), "", "", "김영양", "dietitian", "Kim",
          "title and name of the signatory");
    b.rec("z@", "", item("물품출납원", "ofWarehouse"), "", "지방 행정 주사보", "이출납",
          "charger in warehouse", "Lee", "title and name of the signatory");
    b.rec("z@", "", item("검수자", "ofExamination"), "", "지방식품위생주사보", "박검수",
          "charger in checkup", "Park", "title and name of the signatory");
    b.rec("z@", "", item("입회자", "ofObservation"), "", "지방 행정 주사보", "최입회",
          "charger in account", "Choi", "title and name of the signatory");
    // Laid out like the approval captions: six bytes a title with a comma between, so titles 1 to
    // 3 start at bytes 0, 7 and 14 of model. In modelid title 4 takes bytes 0 to 5 and title 5
    // starts at byte 7.
    b.rec("z@", "z ", item("관항목명", "AccountTitle"), "", "      ,운영비,      ", "      ,",
          "      , work ,      ", "      ,", "account titles 1-3 in model, 4 and 5 in modelid");
    b.same("z@", "", fixed("다이알모뎀"), "", "", "",
           "model byte 1 serial port, bytes 2-20 area code; modelid dial prefix (blank atdt)");
    b.bare("z@", "", fixed("톤지연시간"), "",
           "model byte 1: seconds the line stays open (5 without a record)");
    b.same("z@", "", fixed("식단표"), "", "7", "1",
           "minimum line count of the weekly menu sheet; modelid its check box");
    b.same("z ", "", word("menu11"), "", "축소", "", "축소 compact or 확장 expanded plan maker");
    return b.v;
}

// Reads config_records(), which is built first if need be. build() must therefore not call
// ldefine_defaults(), or the two static initialisations would enter each other.
std::vector<LdefineRow> build_ldefine() {
    std::vector<LdefineRow> rows;
    for (const auto& rec : config_records())
        if (rec.device.kind == NameKind::localised) {
            // Several records may share one text, and only screen and keyword are compared, so the
            // first record's wording stays. The two workpath records of family g, for example,
            // give a single row.
            bool seen = false;
            for (const auto& r : rows)
                seen = seen || (r.screen == rec.device.screen && r.keyword == rec.device.keyword);
            if (!seen)
                rows.push_back(
                    {rec.device.screen, rec.device.keyword, rec.device.english, rec.device.korean});
        }
    rows.push_back({"lconfig", "talvikcomputer", "TalvikComputer", "탈빅컴퓨터"});
    // Same texts as the defaults of the overall node in build(); keep the two in step.
    rows.push_back({"lconfig", "workpath-0-model", "Overall", "종합"});
    rows.push_back({"options", "PreOrderDates", "PreOrderDates", "사전발주일자"});
    rows.push_back({"options", "excelexcutefile", "Please select Excel Execute file(.exe).",
                    "엑셀 실행 파일(.exe)을 선택하여 주십시오"});
    rows.push_back({"haccp", "orderfile", "Order File", "발주 File"});
    rows.push_back(
        {"shutdown", "mess1", "This programe will be shutdown.", "프로그램을 종료합니다."});
    rows.push_back({"reindex", "label3-caption5", "Order-Reindexing ", "발주- 색인재작성"});
    // A number refused for being wider than its field; the field and the
    // value follow on the next line.
    rows.push_back({"common", "toowide", "The value does not fit its field and was not stored.",
                    "값이 항목의 자리수를 넘어 저장하지 않았습니다."});
    rows.push_back({"menu12", "restorerecipe",
                    "Add the restored foodstuff to the recipe of the dish too?",
                    "복구한 재료를 이 메뉴의 레시피에도 추가합니까?"});
    return rows;
}

// The config_lookup.cpp file has its own copy of this rule. Change both together, or device names
// and defaults could come out in different languages.
std::string_view pick(std::string_view ko, std::string_view en, std::string_view language) {
    return language.starts_with("english") ? en : ko;
}

}  // namespace

// Built on the first call and then shared. Callers may keep references and pointers into the list.
const std::vector<ConfigRecordDef>& config_records() {
    static const std::vector<ConfigRecordDef> records = build();
    return records;
}

// Comparison is exact and in UTF-8, so CP949 or blank-padded names do not match. Pass no empty
// argument: an empty name equals the blank English text of a fixed record, and an empty id1 equals
// a blank id1_other.
const ConfigRecordDef* find_config_record(std::string_view id1, std::string_view device_utf8) {
    for (const auto& rec : config_records())
        if ((rec.id1 == id1 || rec.id1_other == id1) &&
            (rec.device.korean == device_utf8 || rec.device.english == device_utf8))
            return &rec;
    return nullptr;
}

// The result is neither padded nor cut to the field width. A blank English default stays blank and
// does not fall back to the Korean one.
std::string default_model(const ConfigRecordDef& rec, std::string_view language) {
    return xbase::to_cp949(pick(rec.model, rec.model_en, language));
}

std::string default_modelid(const ConfigRecordDef& rec, std::string_view language) {
    return xbase::to_cp949(pick(rec.modelid, rec.modelid_en, language));
}

const std::vector<LdefineRow>& ldefine_defaults() {
    static const std::vector<LdefineRow> rows = build_ldefine();
    return rows;
}

// Matches case too: ("options", "PreOrderDates") is found, "preorderdates" is not. A null result
// has to be checked before the row is passed to localised.
const LdefineRow* find_ldefine_default(std::string_view screen, std::string_view keyword) {
    for (const auto& r : ldefine_defaults())
        if (r.screen == screen && r.keyword == keyword) return &r;
    return nullptr;
}

}  // namespace datastore
