#pragma once

// A kitchen's market price survey for the tests of the survey: the order
// fixture's folders with the survey tables (`asort`, `prclista` in the base
// folder; `prclistl`, `prclist` in the work folder, which the launcher hands
// over as the survey folder) and the week 2003-05-18 to 05-24 as the period
// text. Rows are written through the survey's own aliases once
// open() has run. Names are UTF-8 and stored as CP949.

#include <string>
#include <vector>

#include "ordering/order_fixture.h"
#include "ordering/pricelist.h"
#include "support/scripted_dialogs.h"

namespace surveyfixture {

using orderfixture::cp;
using orderfixture::key;

// The week of Saturday 2003-05-24: week digit 4, the day before Sunday
// 2003.05.17, the order range 18th to 24th.
inline const char* period_text = "20030542003.05.172003051820030524";

class SurveyFolder : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        OrderFolder::SetUp();
        using datastore::Folder;
        make(base(), "asort", datastore::table_def(Folder::base, "asort"));
        make(base(), "prclista", datastore::table_def(Folder::base, "prclista"));
        make(work(), "prclistl", datastore::table_def(Folder::work, "prclistl"));
        make(work(), "prclist", datastore::table_def(Folder::work, "prclist"));
        auto& g = core::g();
        g.ldir(4) = "workdata\\";
        g.cuser = "KITCHEN1";
        g.ldata(1) = cp("한빛초등학교");
        period.text = period_text;
    }

    void open() { ordering::open_survey_tables("basedata\\", "workdata\\", period); }

    static std::string p10(const std::string& utf8) { return xbase::pad_bytes(cp(utf8), 10); }

    static void category(const std::string& main, const std::string& sub = "") {
        auto& a = t("asort");
        a.append_blank();
        a.replace("sort1", cp(main));
        a.replace("sort2", cp(sub));
        a.flush();
    }
    static void item(const std::string& main, const std::string& sub, const std::string& name,
                     double m1 = 0, double m2 = 0, double m3 = 0) {
        auto& i = t("prclista");
        i.append_blank();
        const auto at = i.recno();
        put_key(i, key(name));
        i.replace("fss", cp(name));
        i.replace("sort1", cp(main));
        i.replace("sort2", cp(sub));
        i.replace("market1", m1);
        i.replace("market2", m2);
        i.replace("market3", m3);
        i.flush();
        i.go(at);
    }
    static void document(const std::string& docno, const std::string& note3 = "") {
        auto& d = t("prclistl");
        d.append_blank();
        const auto at = d.recno();
        d.replace("docno", docno);
        d.replace("ymd", "2003.05.17");
        d.replace("market1", cp("중앙시장"));
        d.replace("market2", cp("동부시장"));
        d.replace("market3", cp("서부마트"));
        d.replace("note1", cp("영양사 김영양"));
        d.replace("note3", cp(note3));
        d.flush();
        d.go(at);
    }
    static void line(const std::string& docno, const std::string& main, const std::string& sub,
                     const std::string& name, double m1 = 0, double m2 = 0, double m3 = 0) {
        auto& l = t("prclist");
        l.append_blank();
        const auto at = l.recno();
        l.replace("docno", docno);
        put_key(l, key(name));
        l.replace("fss", cp(name));
        l.replace("sort1", cp(main));
        l.replace("sort2", cp(sub));
        l.replace("market1", m1);
        l.replace("market2", m2);
        l.replace("market3", m3);
        l.flush();
        l.go(at);
    }
    // Stands prclistl on a document and holds the lines to it.
    static void choose(const std::string& docno) {
        auto& d = t("prclistl");
        d.set_order("prclistl");
        ASSERT_TRUE(d.seek(docno));
        ordering::hold_document();
    }

    // Live rows in record order, "field|field|..." trimmed, UTF-8.
    static std::vector<std::string> rows(const char* alias, std::vector<const char*> fields) {
        auto tab = xbase::Table::open(t(alias).path());
        std::vector<std::string> out;
        for (tab->go_top(); !tab->eof(); tab->skip(1)) {
            std::string r;
            for (std::size_t i = 0; i < fields.size(); ++i)
                r += (i ? "|" : "") +
                     xbase::from_cp949(std::string(xbase::trim(tab->str(fields[i]))));
            out.push_back(r);
        }
        return out;
    }
    // The rows a browsing view shows now: "fss" in its order.
    static std::vector<std::string> shown(const char* view) {
        auto& v = t(view);
        std::vector<std::string> out;
        for (v.go_top(); !v.eof(); v.skip(1))
            out.push_back(xbase::from_cp949(std::string(xbase::trim(v.str("fss")))));
        return out;
    }
    // uprice of a foodstuff in sfdbf5, -1 when it has no row.
    static double uprice(const std::string& name) {
        auto& m = t("sfdbf5");
        m.set_order("sfdbf5");
        return m.seek(key(name)) ? m.num("uprice") : -1;
    }

    ordering::SurveyPeriod period;
};

}  // namespace surveyfixture
