#pragma once

// The order print screen's folder: the order fixture with the scratch
// tables of every document, and a stand-in for the waiting user that puts
// each handed-over job through the real print runner at once, into a PDF
// read back with pdftotext.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "datastore/catalogue.h"
#include "orderdocs/print_frame.h"
#include "ordering/order_fixture.h"
#include "printrunner/handoff.h"
#include "printrunner/runner.h"
#include "support/scratch.h"
#include "xbase/codepage.h"

namespace printfixture {

namespace fs = std::filesystem;

inline std::string command_output(const std::string& command) {
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        pclose(p);
    }
    return text;
}

// Text without blanks and control bytes: pdftotext's gaps vary.
inline std::string squeezed(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') out += c;
    return out;
}
inline bool shows(const std::string& pdf_text, std::string_view word) {
    return squeezed(pdf_text).find(squeezed(word)) != std::string::npos;
}

struct Job {
    std::string title, line1, line2;  // header values (CP949)
    std::vector<std::string> names;   // foodstuffs of the doprint.dbf rows (UTF-8, trimmed)
    std::string text;                 // pdftotext of the PDF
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
            for (std::uint32_t rec = 1; rec <= t->record_count(); ++rec) {
                t->go(rec);
                job.names.push_back(xbase::from_cp949(xbase::trim(t->str("foodstuffs"))));
            }
        }
        printrunner::RunOptions run;
        run.program_folder = folder;
        run.layout_folders = {fs::path(MORVA_BUILD_SOURCE_DIR) / "reports"};
        run.pdf_file = folder / ("job" + std::to_string(jobs.size()) + ".pdf");
        run.ask_printer = false;
        EXPECT_EQ(printrunner::run(run), printrunner::RunResult::done);
        job.text = command_output("pdftotext '" + run.pdf_file.string() + "' - 2>/dev/null");
        const std::string info =
            command_output("pdfinfo '" + run.pdf_file.string() + "' 2>/dev/null");
        if (const auto at = info.find("Pages:"); at != std::string::npos)
            job.pages = std::stoi(info.substr(at + 6));
        jobs.push_back(std::move(job));
    }
    std::vector<Job> jobs;
};

// ---- Spreadsheet exports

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

// The cells of a CSV line (quotes undone).
inline std::vector<std::string> csv_cells(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ',' && !quoted) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// The export as the spreadsheet program reads it: converted headless with
// ";" as separator and the Korean code page, into UTF-8 CSV lines.
inline std::vector<std::string> spreadsheet_rows(const fs::path& file, const fs::path& work) {
    const std::string cmd = "cd '" + work.string() + "' && soffice -env:UserInstallation=file://" +
                            (work / "profile").string() +
                            " --headless --infilter='Text - txt - csv (StarCalc):59,34,62'"
                            " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
                            (work / "out").string() + "' '" + file.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    const std::string text = testsupport::read_file(work / "out" / (file.stem().string() + ".csv"));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
        at = end + 1;
    }
    return lines;
}

inline bool have_spreadsheet() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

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
    const std::vector<Job>& jobs() {
        runner.collect();
        return runner.jobs;
    }

    testsupport::ScratchDir bin;
    Runner runner;
    orderdocs::PrintRoute route;
};

}  // namespace printfixture
