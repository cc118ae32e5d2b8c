#pragma once

// The set-up the transfer tests share: a program folder with the
// configuration tables open, the work-path tree of a school's second serving
// line down to its lunch ("1121"), that lunch's work folder and the base
// folder with every table a journal export reads, drives A: and B: mapped to
// folders beside the program folder, and a reader of the written tables
// that is not ours (python3-dbfread).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/lymdc.h"
#include "core/windows.h"
#include "datastore/catalogue.h"
#include "platform/paths.h"
#include "support/oracle.h"
#include "support/scratch.h"
#include "transfer/journal.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace transfertest {

namespace fs = std::filesystem;

using Field = std::pair<const char*, std::string>;  // name, UTF-8 value

inline constexpr const char* lunch_folder = "workdata\\school\\hall\\line2\\lunch\\y2003\\";

// A foodstuff key of the master: name, `std1` and unit (UTF-8).
inline std::vector<Field> key(const char* name, const char* std1 = "", const char* unit = "kg") {
    return {{"foodstuffs", name}, {"std1", std1}, {"std2", ""}, {"unit", unit}};
}
inline std::vector<Field> day(const char* key8) {
    const std::string k(key8);
    return {{"yyyy", k.substr(0, 4)}, {"mm", k.substr(4, 2)}, {"dd", k.substr(6, 2)}};
}
inline std::vector<Field> operator+(std::vector<Field> a, const std::vector<Field>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = scratch_.path() / "program";
        fs::create_directories(root_);
        platform::set_program_folder(root_);
        for (const char* d : {"A", "B"}) {
            const std::string var = std::string("MORVA_DRIVE_") + d;
            saved_drives_.emplace_back(var,
                                       std::getenv(var.c_str()) ? std::getenv(var.c_str()) : "");
            setenv(var.c_str(), (scratch_.path() / (std::string("drive_") + d)).c_str(), 1);
            // A disk in the drive; a test takes it out by removing the folder.
            fs::create_directories(drive(d));
        }
        xbase::WorkAreas::global().close_all();
        core::g().reset();
        saved_windows_ = core::windows();
        core::windows() = core::Windows{};
        core::set_working_date_source([] { return std::string("2003.05.07"); });

        for (const char* name : {"lconfig", "ldefine", "olist"})
            make(root_, datastore::Folder::program, name);
        auto& areas = xbase::WorkAreas::global();
        areas.use(root_, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        areas.use(root_, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        core::g().clanguage = "local";
        node("g ", "1", "학교", "school");
        node("g ", "11", "식당", "hall");
        node("g ", "112", "2라인", "line2");
        node("g@", "1121", "중식", "lunch");
        // A sibling meal time, which must not travel.
        node("g ", "1122", "석식", "dinner");
        config("e@", "회계기간", "", "2003", "y2003");

        auto& g = core::g();
        g.ldata(1) = xbase::pad_bytes(xbase::K("학교"), 20);
        g.ldata(2) = xbase::pad_bytes(xbase::K("식당"), 20);
        g.ldata(3) = xbase::pad_bytes(xbase::K("2라인"), 20);
        g.ldata(4) = xbase::pad_bytes(xbase::K("중식"), 20);
        g.ldata(5) = "2003";
        g.ldata(6) = "login";
        g.ldata(7) = "1121 ";
        g.ldir(1) = "basedata\\";
        g.ldir(2) = lunch_folder;
        g.ldir(3) = "sfdbf";

        for (const char* name :
             {"sfdbf1", "sfdbf2", "sfdbf22", "sfdbf4", "ctdfood", "sfrep2", "sfrep3", "sfdbf4a"})
            make(work(), datastore::Folder::work, name);
        make(base(), datastore::Folder::base, "sfdbf5");
        make(base(), datastore::Folder::base, "sfdbf5s");
        make(base(), datastore::Folder::base, "<recipe>9", "sfdbf9");
        make(base(), datastore::Folder::base, "<recipe>3", "sfdbf3");
        make(base(), datastore::Folder::base, "<orderfile>", "ctfood");
        make(base(), datastore::Folder::base, "huncstmr");
        make(base(), datastore::Folder::base, "cscode4");
    }
    void TearDown() override {
        xbase::WorkAreas::global().close_all();
        core::set_working_date_source({});
        core::windows() = saved_windows_;
        for (const auto& [var, value] : saved_drives_)
            if (value.empty())
                unsetenv(var.c_str());
            else
                setenv(var.c_str(), value.c_str(), 1);
        core::g().reset();
    }

    // An empty table of the catalogue's layout with its tags.
    static void make(const fs::path& folder, datastore::Folder kind, const char* def,
                     const char* file = nullptr) {
        fs::create_directories(folder);
        const auto& d = datastore::table_def(kind, def);
        const fs::path path = folder / (std::string(file ? file : def) + ".dbf");
        xbase::Table::create(path, d.fields);
        if (!d.tags.empty()) xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(d.tags);
    }
    // A row appended to a table, values given in UTF-8.
    static void add(const fs::path& dbf, const std::vector<Field>& fields) {
        auto t = xbase::Table::open(dbf);
        t->append_blank();
        for (const auto& [name, value] : fields) {
            const auto& f = t->field(t->field_index(name));
            if (f.type == 'N')
                t->replace(name, std::stod(value));
            else
                t->replace(name, xbase::to_cp949(value));
        }
    }
    void config(const char* id1, const char* device, const char* id2, const char* model,
                const char* modelid) {
        add(root_ / "lconfig.dbf", {{"id1", id1},
                                    {"device", device},
                                    {"id2", id2},
                                    {"model", model},
                                    {"modelid", modelid}});
    }
    void node(const char* id1, const char* code, const char* name, const char* folder) {
        config(id1, "작업경로", code, name, folder);
    }

    fs::path work() const { return root_ / "workdata/school/hall/line2/lunch/y2003"; }
    fs::path base() const { return root_ / "basedata"; }
    fs::path temp() const { return root_ / "temp"; }
    fs::path drive(const char* d) const { return scratch_.path() / (std::string("drive_") + d); }
    const fs::path& root() const { return root_; }
    const fs::path& outer() const { return scratch_.path(); }

    // A screen loaded as the menu opens it, without a window.
    transfer::JournalTransfer& screen() {
        t_.load();
        return t_;
    }

    // The rows of a table as python3-dbfread reads them: the named fields
    // of each live row, blanks cut, joined by "|".
    static std::vector<std::string> rows(const fs::path& dbf,
                                         const std::vector<std::string>& names) {
        std::string list;
        for (const auto& n : names) list += (list.empty() ? "" : ",") + n;
        const std::string script = R"PY(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp949', char_decode_errors='replace')
names = sys.argv[2].split(',')
for r in t:
    vals = []
    for n in names:
        v = r[n.upper()]
        if isinstance(v, float) and v == int(v):
            v = int(v)
        vals.append(('' if v is None else str(v)).rstrip())
    sys.stdout.write('|'.join(vals) + '\n')
)PY";
        const std::string out = testsupport::run_python(script, {dbf.string(), list});
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < out.size()) {
            const auto nl = out.find('\n', at);
            lines.push_back(out.substr(at, nl - at));
            at = nl == std::string::npos ? out.size() : nl + 1;
        }
        return lines;
    }
    static bool have_reader() { return testsupport::have_program(testsupport::system_python()); }

    transfer::JournalTransfer t_;

private:
    testsupport::ScratchDir scratch_;
    fs::path root_;
    core::Windows saved_windows_;
    std::vector<std::pair<std::string, std::string>> saved_drives_;
};

}  // namespace transfertest
