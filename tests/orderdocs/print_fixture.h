#pragma once

// The order print screen's folder: the order fixture with the scratch
// tables of every document, and a stand-in for the waiting user that puts
// each handed-over job through the real print runner at once, into a PDF
// read back with pdftotext.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/morva_ini.h"
#include "orderdocs/print_frame.h"
#include "orderdocs/print_screen.h"
#include "ordering/order_fixture.h"
#include "printrunner/handoff.h"
#include "support/print_pdf.h"
#include "support/scratch.h"
#include "xbase/codepage.h"

namespace printfixture {

namespace fs = std::filesystem;

using testsupport::shows;
using testsupport::squeezed;

struct Job {
    std::string title, line1, line2;  // header values (CP949)
    // The name column of the doprint.dbf rows (UTF-8, trimmed): foodstuffs,
    // the left half's foodst1 of a two-column form, else the first field.
    std::vector<std::string> names;
    std::string text;  // pdftotext of the PDF
    int pages = 0;
};

class Runner : public printrunner::WaitObserver {
public:
    fs::path folder;
    int leave_at = -1;  // the user leaves the wait while job n (from 0) is in the hand-off
    void waiting() override { collect(); }
    bool cancelled() override { return static_cast<int>(jobs.size()) == leave_at; }
    void done() override {}

    void collect() {
        const fs::path txt = folder / printrunner::handoff_txt_name;
        const fs::path dbf = folder / printrunner::handoff_dbf_name;
        if (!fs::exists(dbf) || static_cast<int>(jobs.size()) == leave_at) return;
        Job job;
        job.title = printrunner::read_header_value(txt, "Title");
        job.line1 = printrunner::read_header_value(txt, "Line1");
        job.line2 = printrunner::read_header_value(txt, "Line2");
        {
            auto t = xbase::Table::open(dbf);
            const std::string name = t->field_index("foodstuffs") >= 0 ? "foodstuffs"
                                     : t->field_index("foodst1") >= 0  ? "foodst1"
                                                                       : t->fields()[0].name;
            for (std::uint32_t rec = 1; rec <= t->record_count(); ++rec) {
                t->go(rec);
                job.names.push_back(xbase::from_cp949(xbase::trim(t->str(name))));
            }
        }
        const fs::path pdf = folder / ("job" + std::to_string(jobs.size()) + ".pdf");
        EXPECT_EQ(testsupport::render_pdf(folder, pdf), printrunner::RunResult::done);
        job.text = testsupport::pdf_text(pdf);
        job.pages = testsupport::pdf_pages(pdf);
        jobs.push_back(std::move(job));
    }
    std::vector<Job> jobs;
};

// The UTF-8 text of CP949 bytes, to compare with the tests' literals.
inline std::string utf8(std::string_view s) { return xbase::from_cp949(s); }

// The lines of a CR LF text export.
inline std::vector<std::string> split_crlf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// A paged print tried on a number of items: the job titles it hands over,
// each job's leading text, and the rows of each.
struct PageCase {
    int items;
    std::vector<std::string> titles;
    std::vector<std::size_t> rows;
};
// The same for one of several documents.
struct DocumentPageCase {
    std::size_t document;
    int items;
    std::vector<std::string> titles;
    std::vector<std::size_t> rows;
};

// The jobs of a paged print, one a page: job p's title begins with
// titles[p] and it holds rows[p] rows; a numbered job is one printed page
// that shows its "[p/n]" text, an unnumbered one shows none.
inline void expect_pages(const std::vector<Job>& j, const std::vector<std::string>& titles,
                         const std::vector<std::size_t>& rows, bool numbered = true) {
    ASSERT_EQ(j.size(), titles.size());
    ASSERT_EQ(rows.size(), titles.size());
    for (std::size_t p = 0; p < j.size(); ++p) {
        EXPECT_TRUE(j[p].title.starts_with(titles[p])) << j[p].title;
        EXPECT_EQ(j[p].names.size(), rows[p]) << "page " << p + 1;
        const std::string mark =
            orderdocs::page_text(static_cast<int>(p) + 1, static_cast<int>(j.size()));
        EXPECT_EQ(shows(j[p].text, mark), numbered) << j[p].text;
        if (numbered) EXPECT_EQ(j[p].pages, 1) << "a page job is one printed page";
    }
}

class PrintFolder : public orderfixture::OrderFolder {
protected:
    void SetUp() override {
        OrderFolder::SetUp();
        using datastore::Folder;
        make(work(), "sfdbf22", datastore::table_def(Folder::work, "sfdbf22"));
        make(work(), "sfdbf4", datastore::table_def(Folder::work, "sfdbf4"));
        for (const char* name : {"sfrep11", "sfrep111", "sfrep13", "sfrep131", "sfrep14", "sfrep16",
                                 "sfrep161", "sfrep172", "sfrep173", "sfrep18", "mdn2", "mdn21"})
            datastore::make_catalogue_template(tempx(), name);
        core::g().ldata(1) = xbase::K("한빛초등학교");
        testsupport::write_file(bin / "morva95p", "#!/bin/sh\nexit 0\n");
        fs::permissions(bin / "morva95p", fs::perms::owner_all);
        runner.folder = root();
        route.observer = &runner;
        route.runner_folder = bin.path();
    }
    // The week the screens open on: 2003-05-04 (Sunday) to 05-10 unless
    // given, week 2 of May, on the fixture's path.
    static void week_of(const std::string& first = "20030504",
                        const std::string& last = "20030510") {
        auto& g = core::g();
        g.tymd(1) = first;
        g.tymd(7) = last;
        g.tdata(2) = 1.0;
        g.tdata(3) = orderfixture::cp("5월2주");
        g.tdata(7) = std::string(dayfixture::path_code);
        g.tdir(2) = "workdata\\";
    }
    // The two suppliers the documents are tried on; the first with its
    // telephone number when asked.
    void two_suppliers(bool phone = false) {
        company("SCH0001", "한빛상사", "한빛");
        company("SCH0002", "두리상회", "두리");
        if (!phone) return;
        auto& c = companies();
        c.set_order("ctc4");
        ASSERT_TRUE(c.seek("SCH0001"));
        c.replace("cttel1", "02");
        c.replace("cttel2", "123-4567");
        c.flush();
    }
    // The supplier box's record of a supplier code, the list left in name order.
    static void supplier_record(const std::string& code, std::uint32_t& rec) {
        auto& l = t("huncstmr1");
        l.set_order("ctc4");
        ASSERT_TRUE(l.seek(xbase::pad_bytes(code, 7)));
        rec = l.recno();
        l.set_order("ctn1");
    }
    // The supplier box set to the supplier of a code, as the user picks it.
    static void choose_supplier(orderdocs::PrintScreen& s, const std::string& code) {
        std::uint32_t rec = 0;
        ASSERT_NO_FATAL_FAILURE(supplier_record(code, rec));
        s.choose_supplier(rec);
    }
    // n foodstuffs ordered on Monday, not yet allocated.
    void many(int n) {
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "item%03d", i);
            order("200305", "20030505", orderfixture::key(name), "", 1, 100);
        }
    }
    static void config(const std::string& id1, const std::string& device, const std::string& id2,
                       const std::string& model, const std::string& modelid) {
        auto& c = t("lconfig");
        c.append_blank();
        c.replace("id1", id1);
        c.replace("device", orderfixture::cp(device));
        c.replace("id2", id2);
        c.replace("model", orderfixture::cp(model));
        c.replace("modelid", orderfixture::cp(modelid));
        c.flush();
    }
    // A program in bin that exits at once, to stand for the spreadsheet program.
    fs::path quiet_program() {
        const fs::path program = bin / "sheet";
        testsupport::write_file(program, "#!/bin/sh\nexit 0\n");
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }
    // That program named in morva.ini as the one the exports start.
    void office_program() {
        ASSERT_TRUE(datastore::morva_ini_set("OfficeFile", "Excel", quiet_program().string()));
    }
    const std::vector<Job>& jobs() {
        runner.collect();
        return runner.jobs;
    }

    testsupport::ScratchDir bin;
    Runner runner;
    orderdocs::PrintRoute route;
};

}  // namespace printfixture
