/*
 * Checks the built-in configuration defaults and the settings kept in morva.ini. The first group
 * needs no folder: it walks the record table, looks records up by family and device name, and
 * compares their texts after conversion to code page 949. The second group works in a scratch
 * folder, where reads fall back to defaults as long as morva.ini lacks the key and writes can be
 * read back immediately.
 */
#include "datastore/config_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "datastore/morva_ini.h"
#include "core/scratch_folder.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace {

using datastore::config_records;
using datastore::find_config_record;
using xbase::to_cp949;

TEST(ConfigRecords, KeysAndDefaultsFitTheirFields) {
    const std::set<char> families = {'c', 'e', 'f', 'g', 'h', 'l', 'o', 'p', 's', 'u', 'y', 'z'};
    for (const auto& r : config_records()) {
        SCOPED_TRACE(r.device.korean);
        // Asserted rather than expected, because the next check indexes the first character.
        ASSERT_EQ(r.id1.size(), 2u);
        EXPECT_TRUE(families.count(r.id1[0]));
        // The limits are field widths in bytes, so the text is measured after conversion: a Hangul
        // syllable takes 3 bytes in UTF-8 but 2 in the code page. "기초자료 Drive" is 18 bytes here
        // and 14 in the table.
        EXPECT_LE(to_cp949(r.device.korean).size(), 20u);
        EXPECT_LE(to_cp949(r.device.english).size(), 20u);
        EXPECT_LE(r.id2.size(), 5u);
        for (const auto* v : {&r.model, &r.modelid, &r.model_en, &r.modelid_en})
            EXPECT_LE(to_cp949(*v).size(), 20u) << *v;
    }
}

TEST(ConfigRecords, SplitTitlesFillTheFirstTwentyBytes) {
    // A title of two fields is read back as model + modelid: the leading blanks
    // make the first part exactly 20 bytes.
    for (const char* no : {"11", "12", "13", "14", "15", "16", "171", "172", "181", "182", "2"}) {
        const auto* r = find_config_record("l@", std::string("보고서명") + no);
        ASSERT_NE(r, nullptr) << no;
        EXPECT_EQ(to_cp949(r->model).size(), 20u) << no;
        EXPECT_EQ(to_cp949(r->model_en).size(), 20u) << no;
        // The same pointer comes back for the other language's name and for a blank instead of the
        // @, so neither the mark nor the language of the name selects a different title record.
        EXPECT_EQ(find_config_record("l ", std::string("ReportTitle") + no), r);
    }
    const auto* weekly = find_config_record("l@", "보고서명2");
    // Seven blanks and "주 간 식 단및" make 7 + 13 = 20 bytes, so the second part starts with the blank
    // before "예". Removing one leading blank would shift the split.
    EXPECT_EQ(
        datastore::default_model(*weekly, "local") + datastore::default_modelid(*weekly, "local"),
        to_cp949("       주 간 식 단및 예 산 계 획"));
    // Nine blanks and eleven letters and blanks of text again give 20 bytes.
    EXPECT_EQ(datastore::default_model(*weekly, "english"), "         Weekly Menu");
}

TEST(ConfigRecords, TheDefaultsTheResolutionCreates) {
    // The device may be given in Korean or in English. The language passed to the default
    // functions alone decides which text comes back: "Work Drive" with "local" gives the same
    // model as a Korean name would.
    struct Case {
        const char* id1;
        const char* device;
        const char* model;
        const char* modelid;
    } cases[] = {
        {"c@", "기초자료 Drive", "C (HDD) Drive", ""},
        {"c@", "Work Drive", "C (HDD) Drive", ""},
        {"c@", "백업 Drive", "E (이동) Drive", ""},
        {"e@", "회계기간", "2002Year", ""},
        {"f@", "메뉴 File", "Morva Data", "sfdbf"},
        {"u@", "StandardSetting", "Morva Data", "el22"},
        {"g@", "작업경로", "탈빅컴퓨터", "talvik"},
        {"z@", "language", "", "local"},
        {"o@", "발주서인쇄", "시행결의", ".T."},
        {"p ", "우편번호4", "", "100-001"},
    };
    for (const auto& c : cases) {
        const auto* r = find_config_record(c.id1, c.device);
        ASSERT_NE(r, nullptr) << c.device;
        EXPECT_TRUE(r->has_default);
        EXPECT_EQ(datastore::default_model(*r, "local"), to_cp949(c.model)) << c.device;
        EXPECT_EQ(datastore::default_modelid(*r, "local"), to_cp949(c.modelid)) << c.device;
    }
    const auto* node = find_config_record("g@", "WorkPath");
    EXPECT_EQ(datastore::default_model(*node, "english"), "TalvikComputer");
    EXPECT_EQ(node->id2, "1");
    EXPECT_EQ(to_cp949(find_config_record("c@", "작업 Drive")->device.korean).size(), 10u);
    // A family that has no records gives null, even for a device name known under another family.
    EXPECT_EQ(find_config_record("x@", "작업 Drive"), nullptr);
}

TEST(ConfigRecords, EveryLocalisedNameHasItsLdefineRow) {
    for (const auto& r : config_records()) {
        // Only localised names are looked up through ldefine; other kinds have no row to compare.
        if (r.device.kind != datastore::NameKind::localised) continue;
        const auto* row = datastore::find_ldefine_default(r.device.screen, r.device.keyword);
        ASSERT_NE(row, nullptr) << r.device.keyword;
        // The names are held twice, in the record and in its ldefine row, so a change to one has
        // to be made in the other as well.
        EXPECT_EQ(row->english, r.device.english);
        EXPECT_EQ(row->local, r.device.korean);
        EXPECT_LE(to_cp949(row->screen).size(), 20u);
        EXPECT_LE(to_cp949(row->keyword).size(), 20u);
    }
    const auto* shutdown = datastore::find_ldefine_default("shutdown", "mess1");
    ASSERT_NE(shutdown, nullptr);
    EXPECT_EQ(shutdown->english, "This programe will be shutdown.");
    EXPECT_EQ(shutdown->local, "프로그램을 종료합니다.");
    ASSERT_NE(datastore::find_ldefine_default("haccp", "spinner11-value"), nullptr);
    EXPECT_EQ(datastore::find_ldefine_default("haccp", "spinner131-value")->local,
              "HACCP page13 Line수");
}

class MorvaIni : public testfolder::ProgramFolder {};

TEST_F(MorvaIni, MissingKeysGiveTheirDefaults) {
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "Excel"),
              "c:\\program files\\microsoft office\\office\\excel.exe");
    EXPECT_EQ(datastore::morva_ini_get("WebMail", "FileView"), "xdg-open");
    EXPECT_EQ(datastore::morva_ini_get("Information", "Update"), "0");
    EXPECT_EQ(datastore::morva_ini_get("PrivatePrinter", "Printer"), "");
    // Reading defaults must not create the file.
    EXPECT_FALSE(std::filesystem::exists(root() / "morva.ini"));
    // A key outside the known set throws, unlike a known key whose default is the empty string,
    // such as Printer above.
    EXPECT_THROW(datastore::morva_ini_get("OfficeFile", "File7Execute"), xbase::Error);
}

TEST_F(MorvaIni, ValuesAreWrittenAtOnceAndReadBackCutToTheirMaximum) {
    ASSERT_TRUE(datastore::morva_ini_set("PrivatePrinter", "Printer", std::string(60, 'P')));
    // The write accepts 60 characters, and the read returns the first 49, the maximum for this
    // key. Check1 below has a maximum of one, so "10" comes back as "1".
    EXPECT_EQ(datastore::morva_ini_get("PrivatePrinter", "Printer"), std::string(49, 'P'));
    ASSERT_TRUE(datastore::morva_ini_set("OfficeFile", "File3Execute", "d:\\calc.exe"));
    // Section and key are matched without regard to case.
    EXPECT_EQ(datastore::morva_ini_get("officefile", "file3execute"), "d:\\calc.exe");
    ASSERT_TRUE(datastore::morva_ini_set("PriceList", "Check1", "10"));
    EXPECT_EQ(datastore::morva_ini_get("PriceList", "Check1"), "1");
    ASSERT_TRUE(datastore::morva_ini_set_company("SCH0001", "To", "a@b.kr"));
    EXPECT_EQ(datastore::morva_ini_get_company("SCH0001", "To"), "a@b.kr");
    // The company code is part of the key, so a value stored for one company is not seen by
    // another.
    EXPECT_EQ(datastore::morva_ini_get_company("SCH0002", "To"), "");
    // An equals sign in the code would end the key early in a key=value line, so the write is
    // refused and returns false.
    EXPECT_FALSE(datastore::morva_ini_set_company("A=B", "To", "x"));
    // Reads the raw file to check the form on disk: code and key are joined without a separator.
    std::ifstream in(root() / "morva.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("SCH0001To=a@b.kr"), std::string::npos);
}

TEST_F(MorvaIni, AFileWrittenElsewhereIsRead) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the first read below.
    std::ofstream(root() / "morva.ini", std::ios::binary)
        << "[OfficeFile]\r\nExcel=e:\\x.exe\r\n[Information]\r\nUpdate=17\r\n";
    EXPECT_EQ(datastore::morva_ini_get("OfficeFile", "Excel"), "e:\\x.exe");
    EXPECT_EQ(datastore::morva_ini_get("Information", "Update"), "17");
}

}  // namespace
