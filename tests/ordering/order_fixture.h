#pragma once

// A kitchen's order data for the tests of the ordering and order-document
// subsystems: the day fixture's program folder (work path "1111 ") with the
// settings of the program folder, the company master, the order file and
// `cscode4` in the base folder, the orders `ctdfood` in the work folder and
// the ordering scratch tables of tempx. The hand-off values are those the
// ordering launcher sets. Names are given in UTF-8 and stored as CP949.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "ordering/period.h"
#include "planning/day_fixture.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderfixture {

namespace fs = std::filesystem;
using dayfixture::cp;
using dayfixture::key;
using dayfixture::name_of;

class OrderFolder : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        DayFolder::SetUp();
        using datastore::Folder;
        settings_tables(true);
        make(base(), "huncstmr", datastore::table_def(Folder::base, "huncstmr"));
        make(base(), "ctfood", datastore::table_def(Folder::base, "<orderfile>"));
        make(base(), "cscode4", datastore::table_def(Folder::base, "cscode4"));
        make(work(), "ctdfood", datastore::table_def(Folder::work, "ctdfood"));
        for (const char* name :
             {"ctym1", "ctym2", "ctym3", "huncstmr1", "ctdfood1", "sfrep141"})
            datastore::make_catalogue_template(tempx(), name);
        auto& g = core::g();
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\";
        g.tdir(3) = "sfdbf";
        g.tdir(4) = "workdata\\";
    }

    // The tables of a folder that a common folder holds.
    static void order_tables_in(const fs::path& folder) {
        using datastore::Folder;
        fs::create_directories(folder);
        make(folder, "ctdfood", datastore::table_def(Folder::work, "ctdfood"));
        make(folder, "sfdbf22", datastore::table_def(Folder::work, "sfdbf22"));
        make(folder, "sfdbf4", datastore::table_def(Folder::work, "sfdbf4"));
        make(folder, "sfdbf41", datastore::table_def(Folder::work, "sfdbf41"));
    }

    // The screen opened on a period, its tables open; nothing loaded yet.
    static ordering::OrderPeriod open_period(int kind, const std::string& label,
                                             const std::string& first, const std::string& last,
                                             const std::string& alternative = "") {
        ordering::OrderPeriod p = ordering::screen_values(
            {xbase::K("발주하기--학교"), static_cast<double>(kind), label, first, last,
             alternative});
        ordering::open_screen_tables(p);
        ordering::open_period_tables(p);
        return p;
    }
    static ordering::OrderPeriod load(int kind, const std::string& label, const std::string& first,
                                      const std::string& last) {
        ordering::OrderPeriod p = open_period(kind, label, first, last);
        ordering::init2(p);
        return p;
    }

    // ---- Rows, written through the open tables (stored before the screen opens)

    static xbase::Table& open_or(const fs::path& folder, const char* name, const char* tag) {
        if (auto* found = areas().find(name)) return *found;
        return areas().use(folder, name, name, xbase::OpenMode::shared, tag);
    }
    xbase::Table& costs() { return open_or(work(), "sfdbf22", "sfdbf22"); }
    xbase::Table& orders() { return open_or(work(), "ctdfood", "ctdfy"); }
    xbase::Table& order_file() { return open_or(base(), "ctfood", "ctf"); }
    xbase::Table& master() { return open_or(base(), "sfdbf5", "sfdbf5"); }
    xbase::Table& companies() { return open_or(base(), "huncstmr", "ctc4"); }

    void cost(const std::string& date, const std::string& k, double mass, double uprice,
              double price, const std::string& fss = "") {
        auto& c = costs();
        c.append_blank();
        put_date(c, date);
        put_key(c, k);
        c.replace("fss", cp(fss));
        c.replace("mass", mass);
        c.replace("uprice", uprice);
        c.replace("price", price);
        c.replace("id2", dayfixture::path_code);
        c.flush();
    }
    void order(const std::string& ym, const std::string& date, const std::string& k,
               const std::string& code, double quantity, double price) {
        auto& o = orders();
        o.append_blank();
        o.replace("ym", ym);
        put_date(o, date);
        put_key(o, k);
        o.replace("ctcode4", code);
        o.replace("order", quantity);
        o.replace("price", price);
        o.flush();
    }
    void order_file_row(const std::string& k, const std::string& namen, const std::string& code) {
        auto& f = order_file();
        f.append_blank();
        put_key(f, k);
        f.replace("namen", cp(namen));
        f.replace("ctcode4", code);
        f.flush();
    }
    void master_row(const std::string& k, double uprice, const std::string& fss = "") {
        auto& m = master();
        m.append_blank();
        put_key(m, k);
        m.replace("uprice", uprice);
        m.replace("fss", cp(fss));
        m.flush();
    }
    void company(const std::string& code, const std::string& name,
                 const std::string& short_name = "") {
        auto& c = companies();
        c.append_blank();
        c.replace("ctcode4", code);
        c.replace("ctname1", cp(name));
        c.replace("ctname2", cp(short_name));
        c.flush();
    }

    // ---- Reading back

    // The live rows of ctdfood in date and key order: "ym date name code
    // order price [id2]" (figures trimmed as stored).
    static std::vector<std::string> order_rows() {
        auto& o = t("ctdfood");
        o.set_order("ctdfy");
        std::vector<std::string> out;
        for (o.go_top(); !o.eof(); o.skip(1))
            out.push_back(o.str("ym") + " " + o.str("yyyy") + o.str("mm") + o.str("dd") + " " +
                          name_of(o.str("foodstuffs")) + " " +
                          std::string(xbase::trim(o.str("ctcode4"))) + " " +
                          std::string(xbase::trim(o.str("order"))) + " " +
                          std::string(xbase::trim(o.str("price"))) + " [" +
                          std::string(xbase::trim(o.str("id2"))) + "]");
        return out;
    }
    // A per-foodstuff list in its tag's order: "ym name code namen unitprice
    // order total".
    static std::vector<std::string> list_rows(const char* alias) {
        auto& l = t(alias);
        std::vector<std::string> out;
        for (l.go_top(); !l.eof(); l.skip(1))
            out.push_back(l.str("ym") + " " + name_of(l.str("foodstuffs")) + " " +
                          std::string(xbase::trim(l.str("ctcode4"))) + " " +
                          xbase::from_cp949(xbase::rtrim(l.str("namen"))) + " " +
                          std::string(xbase::trim(l.str("unitprice"))) + " " +
                          std::string(xbase::trim(l.str("order"))) + " " +
                          std::string(xbase::trim(l.str("total"))));
        return out;
    }
    // The supplier list in record order: "name|code".
    static std::vector<std::string> supplier_rows() {
        auto& l = t("huncstmr1");
        const std::string saved = l.order();
        l.set_order("");
        std::vector<std::string> out;
        for (l.go_top(); !l.eof(); l.skip(1))
            out.push_back(xbase::from_cp949(xbase::rtrim(l.str("ctname1"))) + "|" +
                          std::string(xbase::trim(l.str("ctcode4"))));
        l.set_order(saved);
        return out;
    }
};

}  // namespace orderfixture
