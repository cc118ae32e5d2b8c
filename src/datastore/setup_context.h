#pragma once

// What every step of the set-up run shares: the mode, the resolved folders
// and table names, the window it reports to, and the run's error handling.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/creation.h"
#include "xbase/table.h"

namespace datastore {

// The controls of the set-up form that the run writes.
enum class SetupControl { caption, label1, label2, label3, command1, command2 };

// The window of the run (the form, or a recorder in tests). Texts are CP949.
class SetupSink {
public:
    virtual ~SetupSink() = default;
    virtual void set_bar(int width) = 0;  // pixels, 330 is the full width
    virtual void set_text(SetupControl control, const std::string& cp949) = 0;
    // The short pause after the work-path resolution; a key press may end it.
    virtual void pause() {}
};

// A table the run found damaged (error 2091 or 15) and passed over.
struct DamagedTable {
    std::string place;
    std::string table;
    std::string message;
};

struct SetupContext {
    int mode = 2;
    Folders folders;
    TableNames names;
    SetupSink* sink = nullptr;
    int bar_width = 0;
    std::vector<DamagedTable> damaged;

    void bar(int width);
    void text(SetupControl control, const std::string& cp949);
    // Status line from ldefine screen "reindex" (English and Korean UTF-8 defaults).
    void status(std::string_view keyword, std::string_view english, const char* korean_utf8);

    // Runs one action of the run. A damaged table (2091, or 15 a file that
    // is not a table) removes olist.dbf,
    // is reported and recorded, and the run goes on; any other error is
    // reported and raised again.
    // `line` is where the action was asked for (the place's line number).
    void act(std::string_view place, std::string_view table, const std::function<void()>& work,
             int line = __builtin_LINE());

    // Folders and names from the global state (after the work-path resolution).
    void refresh();
};

// ---- Helpers shared by the steps

// Rebuilds a table: opens it exclusively, drops its index (a damaged one
// included), deletes the rows whose blank_field is all blanks (when given),
// packs, calls after_pack, builds the tags in order. Returns its structure.
xbase::Structure rebuild_table(const std::filesystem::path& dbf,
                               const std::vector<xbase::TagDef>& tags,
                               std::string_view blank_field = {},
                               const std::function<void(xbase::Table&)>& after_pack = {});

// An empty template table in tempx with these fields and tags (replacing any).
void make_template(const std::filesystem::path& tempx, std::string_view name,
                   const xbase::Structure& fields, const std::vector<xbase::TagDef>& tags = {});
// A template of the catalogue's tempx entry of that name.
void make_catalogue_template(const std::filesystem::path& tempx, std::string_view name);

// The table's structure, read from a shared open.
xbase::Structure table_structure(const std::filesystem::path& dbf);

// Copies a table's file and, when present, its memo file (never its index)
// under another name, as a pair that a crash leaves old or new; the
// target's old index file is removed.
void copy_table_files(const std::filesystem::path& from_folder, std::string_view from_name,
                      const std::filesystem::path& to_folder, std::string_view to_name);

// The memo file beside a table file (found without regard to case).
std::filesystem::path memo_of(const std::filesystem::path& dbf);

}  // namespace datastore
