/*
 * Seeds and reads back the rows that a contacts or dialler test works on, and records the pauses
 * and web addresses asked for. Base table rows go through a handle opened by path for each call,
 * while lconfig rows go through the shared work area of that name, which must be open by then.
 * Names and entries are converted to CP949 when stored, so the reading methods return CP949 bytes.
 */
#pragma once

// A program folder with the configuration tables and a base folder holding
// the company master and the three contact tables, for the contacts window
// and the dialler; a recording web opener and a pause that does not wait.

#include <filesystem>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "login_tables.h"
#include "platform/programs.h"
#include "shell/dialler.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace contactstest {

namespace fs = std::filesystem;
using xbase::K;

class ContactsFolder : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        logintest::make_login_tables(root());
        fs::create_directories(root() / "basedata");
        for (const char* name : {"huncstmr", "cttel", "ctmail", "ctweb"}) make_base_table(name);
        // Both setters return the hook they replace, and TearDown puts it back. The recording
        // opener returns true for every address, so a test of a failing opener has to set its own.
        before_wait_ = shell::set_line_wait([this](int seconds) { waits.push_back(seconds); });
        before_opener_ = platform::set_url_opener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The hooks capture this fixture, so they are taken out before it goes: left in place, they
    // would write to a destroyed object.
    void TearDown() override {
        shell::set_line_wait(before_wait_);
        platform::set_url_opener(before_opener_);
        ProgramFolder::TearDown();
    }

    // A base table of the catalogue with its tags; `fields`, when given,
    // replaces the catalogue's layout (an older or damaged table).
    void make_base_table(const char* name, const xbase::Structure& fields = {},
                         const fs::path& folder = {}) {
        // The tags come from the catalogue even when `fields` replaces the layout.
        const auto& def = datastore::table_def(datastore::Folder::base, name);
        const fs::path path =
            (folder.empty() ? root() / "basedata" : folder) / (std::string(name) + ".dbf");
        xbase::Table::create(path, fields.empty() ? def.fields : fields);
        // The exclusive handle is a temporary that ends with this statement, so the table can be
        // opened again right after.
        xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    }
    std::unique_ptr<xbase::Table> base_table(const char* name) {
        return xbase::Table::open(root() / "basedata" / (std::string(name) + ".dbf"));
    }
    void add_company(const std::string& code, const std::string& name, const std::string& area,
                     const std::string& number) {
        auto t = base_table("huncstmr");
        t->append_blank();
        t->replace("ctcode4", code);
        t->replace("ctname1", xbase::to_cp949(name));
        t->replace("cttel1", area);
        t->replace("cttel2", number);
    }
    void add_contact(const char* table, const std::string& code, const std::string& id,
                     const std::string& entry, const std::string& note = {}) {
        auto t = base_table(table);
        t->append_blank();
        t->replace("ctcode4", code);
        t->replace("id", id);
        // The entry's field bears the table's own name: for ctweb the entry goes to the field
        // ctweb. The note is stored as given, without conversion.
        t->replace(table, xbase::to_cp949(entry));
        t->replace("cnote", note);
    }
    // (id, entry) of the company's rows in record order.
    std::vector<std::pair<std::string, std::string>> contacts(const char* table,
                                                              const std::string& code) {
        std::vector<std::pair<std::string, std::string>> rows;
        auto t = base_table(table);
        t->scan([&](xbase::Table& r) {
            // Only the stored code is trimmed, so `code` must come without trailing blanks. The id
            // is returned untrimmed.
            if (std::string(xbase::trim(r.str("ctcode4"))) == code)
                rows.emplace_back(r.str("id"), std::string(xbase::trim(r.str(table))));
            return true;
        });
        return rows;
    }
    // Appends a row on each call: a second call with the same key does not change the earlier row.
    void set_config(const std::string& id1, const std::string& device, const std::string& model,
                    const std::string& modelid = {}, const std::string& id2 = {}) {
        auto& lc = xbase::WorkAreas::global().get("lconfig");
        lc.append_blank();
        lc.replace("id1", id1);
        lc.replace("device", xbase::to_cp949(device));
        lc.replace("id2", id2);
        lc.replace("model", xbase::to_cp949(model));
        lc.replace("modelid", xbase::to_cp949(modelid));
    }
    // model + modelid of the first lconfig row of the key ("" without one).
    std::string config(const std::string& id1, const std::string& device) {
        auto& lc = xbase::WorkAreas::global().get("lconfig");
        lc.set_order("lc");
        if (!lc.seek(core::lconfig_key(id1, xbase::to_cp949(device)))) return {};
        return lc.str("model") + "|" + lc.str("modelid");
    }
    void select_company(const std::string& code, const std::string& name) {
        core::g().dctcode4 = code;
        // Padded after the conversion, because the width counts CP949 bytes: three Hangul
        // syllables take 6 bytes and get 14 blanks.
        core::g().dctname1 = xbase::pad_bytes(xbase::to_cp949(name), 20);
    }

    std::vector<int> waits;
    std::vector<std::string> opened;

private:
    shell::LineWait before_wait_;
    platform::UrlOpener before_opener_;
};

}  // namespace contactstest
