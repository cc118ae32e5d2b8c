/*
 * Checks the program-wide values behind core::g(): what they hold after a reset, which element
 * numbers they accept, and that a reset undoes changes. The tests work on one shared object, so
 * what one test writes is still there for the next; the test of the start values therefore resets
 * first and does not depend on the order of the tests. Two helpers are checked apart from that
 * object: the one that derives a workstation name from an identification text, and the one that
 * fills a row of a table structure.
 */
#include "core/globals.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/utility.h"
#include "xbase/error.h"

using core::g;
using core::Value;

TEST(Globals, StartValuesBeforeAnyLogin) {
    auto& s = core::g();
    s.reset();
    EXPECT_EQ(s.ldata(1), "talvikcomputer");
    EXPECT_EQ(s.ldata(5), "19991");
    // The unset texts hold one blank, not an empty string, unlike the folders in ldir and tdir
    // below.
    for (int n : {2, 3, 4, 6, 7}) EXPECT_EQ(s.ldata(n), " ") << n;
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(s.ldir(n), "") << n;
        EXPECT_EQ(s.tdir(n), "") << n;
    }
    EXPECT_EQ(s.tdata(1), Value(std::string("talvikcomputer")));
    EXPECT_EQ(s.tdata(5), Value(std::string("19991")));
    // These two elements start as numbers while tdata(1) and tdata(5) are texts, so the type of
    // the Value is checked along with its content.
    EXPECT_EQ(s.tdata(6), Value(0.0));
    EXPECT_EQ(s.tdata(7), Value(0.0));
    EXPECT_EQ(s.ymd(1), "    ");
    EXPECT_EQ(s.ymd(2), "  ");
    EXPECT_EQ(s.ymd(3), "  ");
    for (int n = 1; n <= 8; ++n) {
        EXPECT_TRUE(core::is_false(s.lymd(n)));
        EXPECT_TRUE(core::is_false(s.tymd(n)));
    }
    EXPECT_EQ(s.ymda, "        ");
    EXPECT_EQ(s.ymdb, "        ");
    // Columns 1 to 10 are empty texts, 11 to 15 logical false.
    EXPECT_EQ(s.pdata(1, 1), Value(std::string()));
    EXPECT_EQ(s.pdata(11, 10), Value(std::string()));
    for (int c = 11; c <= 14; ++c) EXPECT_TRUE(core::is_false(s.pdata(8, c))) << c;
    EXPECT_TRUE(core::is_false(s.pdata(11, 15)));
    EXPECT_EQ(s.clanguage, "local");
    EXPECT_TRUE(s.lcontinue);
    EXPECT_EQ(s.dctcode4, std::string(7, ' '));
    EXPECT_EQ(s.dctname1, std::string(20, ' '));
    EXPECT_EQ(s.menua, "");
    EXPECT_TRUE(core::is_false(s.menub));
    EXPECT_EQ(s.menuc, 0);
    EXPECT_TRUE(core::is_false(s.menud));
    EXPECT_EQ(s.menue, "");
    EXPECT_EQ(s.oapp, nullptr);
    EXPECT_EQ(s.service, nullptr);
}

TEST(Globals, ElementsCountFromOneAndRefuseZeroAndPastTheEnd) {
    auto& s = core::g();
    EXPECT_THROW(s.ldata(0), std::out_of_range);
    EXPECT_THROW(s.ldata(8), std::out_of_range);
    // The last valid number must pass while 8 throws, which pins the size at exactly seven;
    // pdata(11, 15) below does the same for both dimensions.
    EXPECT_NO_THROW(s.ldata(7));
    EXPECT_THROW(s.ldir(6), std::out_of_range);
    EXPECT_THROW(s.tdata(8), std::out_of_range);
    EXPECT_THROW(s.tdir(0), std::out_of_range);
    EXPECT_THROW(s.ymd(4), std::out_of_range);
    EXPECT_THROW(s.lymd(9), std::out_of_range);
    EXPECT_THROW(s.tymd(0), std::out_of_range);
    EXPECT_THROW(s.pdata(12, 1), std::out_of_range);
    EXPECT_THROW(s.pdata(1, 16), std::out_of_range);
    EXPECT_THROW(s.pdata(0, 1), std::out_of_range);
    EXPECT_NO_THROW(s.pdata(11, 15));
}

TEST(Globals, ResetGivesBackTheStartValues) {
    auto& s = core::g();
    s.ldata(6) = "login";
    s.ldir(2) = "workdata\\x\\";
    // A text goes into an element that starts as a number, so the reset has to bring back the type
    // as well as the value.
    s.tdata(7) = std::string("12   ");
    s.pdata(8, 11) = std::string("p");
    s.lcontinue = false;
    s.clanguage = "english";
    // The argument is an identification text; the part after the # becomes cuser, here kim.
    s.reset("PC1#kim");
    EXPECT_EQ(s.ldata(6), " ");
    EXPECT_EQ(s.ldir(2), "");
    EXPECT_EQ(s.tdata(7), Value(0.0));
    EXPECT_TRUE(core::is_false(s.pdata(8, 11)));
    EXPECT_TRUE(s.lcontinue);
    EXPECT_EQ(s.clanguage, "local");
    EXPECT_EQ(s.cuser, "kim");
}

TEST(Globals, WorkstationNameFromTheIdentificationText) {
    struct Case {
        const char* text;
        const char* cuser;
    } cases[] = {
        {"PC1 # kim-01", "kim01"}, {"PC1", "PC1"},          {"PC1 # --", "cuser"}, {"", "cuser"},
        {"a#b#c", "bc"},           {"  Desk 7  ", "Desk7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::cuser_from_identification(c.text), c.cuser) << c.text;
}

TEST(Mkdbf, FillsTheNumberedRowOfASizedFieldArray) {
    xbase::Structure s(3);
    // Rows are numbered from 1 and may be filled in any order, while the structure itself is
    // indexed from 0: row 2 is read back as s[1].
    core::mkdbf(s, 2, "uprice", 'N', 10, 2);
    core::mkdbf(s, 1, "fss", 'C', 20);
    core::mkdbf(s, 3, "note1", 'M', 4);
    EXPECT_EQ(s[0].name, "fss");
    EXPECT_EQ(s[0].type, 'C');
    EXPECT_EQ(s[0].width, 20);
    EXPECT_EQ(s[1].name, "uprice");
    EXPECT_EQ(s[1].decimals, 2);
    EXPECT_EQ(s[2].type, 'M');
    for (int bad : {0, 4}) {
        try {
            core::mkdbf(s, bad, "x", 'C', 1);
            ADD_FAILURE() << bad;
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.code(), xbase::errc::invalid_argument);
        }
    }
}
