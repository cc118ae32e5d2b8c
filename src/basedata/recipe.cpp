/*
 * Opens the dish and line tables of a recipe, adds up a dish's nutrients, and copies, moves and
 * edits dishes and their lines. A dish owns its lines through the padded name in `menu`, so
 * operations collect the record numbers of its lines first and then work by number. Contents that
 * must change places pass through scratch tables in `tempx`, opened exclusively, and an operation
 * that can't get its buffer gives up before it changes the recipe. Copy and paste, and the two
 * presses of a line move, hand their rows over in the closed buffer file. Totals collect in row 4
 * of the global `pdata`.
 */
#include "basedata/recipe.h"

#include <utility>

#include "basedata/foodstuff.h"
#include "core/globals.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace basedata {

namespace {

using xbase::DeletedShown;
using xbase::Table;

constexpr std::string_view dish_tag = "sfdbf9";
constexpr std::string_view line_tag = "sfdbf3";
constexpr std::size_t kg_prefix_width = 40;  // name and both specifications

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Turns a missing field into an error at once, so that callers can use the index without testing
// for -1.
int required_field(const Table& t, std::string_view name) {
    const int i = t.field_index(name);
    if (i < 0)
        throw xbase::Error(xbase::errc::field_not_found,
                           "Variable '" + std::string(name) + "' is not found.");
    return i;
}

void ensure_order(Table& t, std::string_view tag) {
    if (t.order() != tag) t.set_order(tag);
}

// Puts a cursor back on the row it stood on.
class KeepPosition {
public:
    explicit KeepPosition(Table& t) : t_(t), recno_(t.recno()) {}
    ~KeepPosition() {
        // An exception leaving a destructor would end the program, so a failed return to the row
        // is dropped.
        try {
            t_.go(recno_);
        } catch (...) {
        }
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    Table& t_;
    std::uint32_t recno_;
};

// Field pairs (source, destination) matched by name, with or without `menu`.
using FieldMap = std::vector<std::pair<int, int>>;

// Fields the destination lacks are left out. Callers pass false for `with_menu` when they set the
// dish name themselves or want it left blank. The indexes hold only for these two tables, in this
// direction.
FieldMap field_map(const Table& from, const Table& to, bool with_menu) {
    FieldMap map;
    for (int i = 0; i < static_cast<int>(from.fields().size()); ++i) {
        const std::string& name = from.field(i).name;
        if (!with_menu && xbase::ascii_iequals(name, "menu")) continue;
        const int j = to.field_index(name);
        if (j >= 0) map.emplace_back(i, j);
    }
    return map;
}

bool is_memo(char type) { return type == 'M' || type == 'G' || type == 'P'; }

// The current row of `from` into the current row of `to`. An empty memo or
// picture is written only where the destination holds one, so that a
// rewrite clears it and an append leaves the memo file alone.
void copy_fields(const Table& from, Table& to, const FieldMap& map) {
    for (const auto& [i, j] : map) {
        std::string v = from.str(i);
        if (is_memo(to.field(j).type) && v.empty() && to.str(j).empty()) continue;
        to.replace(j, v);
    }
}

// The scratch buffer `tempx\<name>`, opened exclusively under its own alias
// and closed again when the operation ends.
class Buffer {
public:
    // Opens the buffer, or leaves it unopened when another holder has it
    // (a screen of this process, or another program).
    static std::optional<Buffer> take(std::string_view name) {
        // An alias open in this process counts as taken even if the file could be opened again; a
        // lock held elsewhere shows up below as file_in_use. Other errors, such as a missing file,
        // are passed on.
        if (areas().used(name)) return std::nullopt;
        try {
            return Buffer(name, open(name));
        } catch (const xbase::Error& e) {
            if (e.code() == xbase::errc::file_in_use) return std::nullopt;
            throw;
        }
    }
    // Uses the buffer as an earlier holder left it open, or opens it;
    // nothing while another program holds it.
    static std::optional<Buffer> use(std::string_view name) {
        // A buffer found open is taken over completely: it too is closed when this object ends.
        if (Table* t = areas().find(name)) return Buffer(name, *t);
        return take(name);
    }
    // The source gives up its pointer, so that only one of the two objects closes the alias.
    Buffer(Buffer&& o) noexcept : name_(std::move(o.name_)), t_(o.t_) { o.t_ = nullptr; }
    Buffer& operator=(Buffer&&) = delete;
    // Covers early returns and errors; after close() or a move there is nothing left to do.
    ~Buffer() {
        if (!t_) return;
        try {
            areas().close(name_);
        } catch (...) {
        }
    }
    Table& table() { return *t_; }
    Table* operator->() { return t_; }
    // Emptied and closed: the buffer holds nothing after the operation.
    void empty_and_close() {
        t_->zap();
        close();
    }
    void close() {
        // Cleared first, so that the destructor doesn't try a second time if closing throws. The
        // table must not be used through this object afterwards.
        t_ = nullptr;
        areas().close(name_);
    }

private:
    Buffer(std::string_view name, Table& t) : name_(name), t_(&t) {}
    static Table& open(std::string_view name) {
        const auto tempx = platform::join_checked(platform::program_folder(), "tempx");
        return areas().use(tempx, name, name, xbase::OpenMode::exclusive);
    }
    std::string name_;
    Table* t_;
};

void add_total(std::size_t column, double amount) {
    core::Value& cell = core::g().pdata(4, column);
    // A cell that holds something other than a number is overwritten by the amount instead of
    // being added to.
    if (const double* d = std::get_if<double>(&cell)) {
        cell = *d + amount;
    } else {
        cell = amount;
    }
}

// The fields newcal reads, found once per total.
struct Resolved {
    int l_menu, l_key[4], l_umass;
    int f_loss, f_mass;
    std::array<int, 9> f_value;
};

// Missing line fields, `loss` or `mass` raise an error, but a nutrient column that is unnamed or
// absent gets -1 and counts as zero in add_line.
Resolved resolve(const Table& lines, const TotalContext& ctx) {
    Resolved r{};
    r.l_menu = required_field(lines, "menu");
    const char* key[] = {"foodstuffs", "std1", "std2", "unit"};
    for (int k = 0; k < 4; ++k) r.l_key[k] = required_field(lines, key[k]);
    r.l_umass = required_field(lines, "umass");
    r.f_loss = required_field(ctx.foodstuffs, "loss");
    r.f_mass = required_field(ctx.foodstuffs, "mass");
    for (std::size_t i = 0; i < 9; ++i)
        r.f_value[i] = ctx.columns[i].empty() ? -1 : ctx.foodstuffs.field_index(ctx.columns[i]);
    return r;
}

// Adds one line's share to the nine totals. Lines at the end of the table, marked deleted or
// naming an unknown foodstuff add nothing. The foodstuff cursor is moved and not put back.
void add_line(const Table& lines, const TotalContext& ctx, const Resolved& r) {
    if (lines.eof() || lines.deleted()) return;
    Table& f = ctx.foodstuffs;
    const std::string key = foodstuff_key(lines.str(r.l_key[0]), lines.str(r.l_key[1]),
                                          lines.str(r.l_key[2]), lines.str(r.l_key[3]));
    if (!find_foodstuff(f, key)) return;

    std::array<double, 9> value{};
    // All values are read now, because the search for the kg row below moves the cursor off this
    // foodstuff.
    for (std::size_t i = 0; i < 9; ++i) value[i] = r.f_value[i] < 0 ? 0 : f.num(r.f_value[i]);
    const double loss = f.num(r.f_loss);
    // A foodstuff not counted by kg and without a `mass` gets one worked out and stored: its first
    // nutrient divided by that of the row with the same name and specifications in "kg". With 50
    // here and 200 in the kg row, `mass` becomes 0.25. Without a kg row it becomes 1.
    if (!counts_as_kg(key.substr(kg_prefix_width), ctx.rule) && f.num(r.f_mass) == 0) {
        const std::uint32_t own = f.recno();
        double ratio = 1;
        if (find_foodstuff(f, key.substr(0, kg_prefix_width) + "kg")) {
            const double a = r.f_value[0] < 0 ? 0 : f.num(r.f_value[0]);
            ratio = value[0] / (a == 0 ? 1 : a);
        }
        // The search has left the row, and replace writes to the current one.
        f.go(own);
        f.replace(r.f_mass, ratio);
    }
    const double umass = lines.num(r.l_umass);
    // The loss is a percentage and the value counts per 100 of `umass`: loss 20, umass 50 and
    // value 120 give 8 * 50 * 120 / 1000 = 48. Totals stand in columns 1 to 9, hence i + 1.
    for (std::size_t i = 0; i < 9; ++i)
        add_total(i + 1, (100 - loss) / 10 * umass * value[i] / 1000);
}

// Leaves the line cursor on the new row, which callers rely on.
std::uint32_t append_blank_line(Table& lines, const std::string& dish) {
    lines.append_blank();
    lines.replace("menu", dish);
    lines.replace("ssort", "5");
    return lines.recno();
}

// Whether any row of the dish table, filtered or marked deleted, carries
// the name: the dish list's filter must not hide a name from the check.
bool dish_name_taken(Table& dishes, const std::string& key) {
    KeepPosition keep(dishes);
    const int menu = required_field(dishes, "menu");
    for (std::uint32_t rec = 1; rec <= dishes.record_count(); ++rec) {
        dishes.go(rec);
        // Compares whole fields, so the key must already be padded by dish_key.
        if (dishes.str(menu) == key) return true;
    }
    return false;
}

// The current row carries the mark or not, as asked.
void set_deleted(Table& t, bool deleted) {
    if (t.deleted() == deleted) return;
    if (deleted)
        t.remove();
    else
        t.recall();
}

// Whether the buffer holds what a first press of the move left there: the
// picked-up line of the dish first, then the dish's other lines without a
// dish name, as many as the dish had.
bool holds_pick(Table& buffer, const LineMove& move) {
    // Every record counts here, and the size must match the lines noted at the first press.
    if (buffer.record_count() != move.lines.size()) return false;
    const int menu = required_field(buffer, "menu");
    const std::string blank(dish_name_width, ' ');
    for (std::uint32_t rec = 1; rec <= buffer.record_count(); ++rec) {
        buffer.go(rec);
        // pick_line copies `menu` for row 1 only. A copy of a named dish with several lines
        // carries the name in each row and so doesn't pass for a pick.
        if (buffer.deleted() || buffer.str(menu) != (rec == 1 ? move.dish : blank)) return false;
    }
    return true;
}

}  // namespace

// ---- Tables

std::string dish_alias(std::string_view recipe) { return std::string(recipe) + "9"; }
std::string line_alias(std::string_view recipe) { return std::string(recipe) + "3"; }

// Tables already open are reused and only brought into the right order; otherwise the file is
// opened shared under the alias. The work areas keep ownership, so the returned references last
// only while the aliases stay open.
Recipe open_recipe(std::string_view base_folder, std::string_view recipe) {
    auto open = [&](const std::string& alias, std::string_view tag) -> Table& {
        if (Table* t = areas().find(alias)) {
            ensure_order(*t, tag);
            return *t;
        }
        const auto path = platform::join_checked(platform::host_path(base_folder), alias + ".dbf");
        return areas().use(path.parent_path(), path.filename().string(), alias,
                           xbase::OpenMode::shared, tag);
    };
    Table& dishes = open(dish_alias(recipe), dish_tag);
    Table& lines = open(line_alias(recipe), line_tag);
    return {dishes, lines};
}

// Unlike open_recipe, this opens nothing: both aliases must be open already.
Recipe recipe_tables(std::string_view recipe) {
    Table& dishes = areas().get(dish_alias(recipe));
    Table& lines = areas().get(line_alias(recipe));
    ensure_order(dishes, dish_tag);
    ensure_order(lines, line_tag);
    return {dishes, lines};
}

// Padding makes a key equal to the stored field, and keeps a seek for "Soup" from stopping at
// "Soup noodle".
std::string dish_key(std::string_view name) { return xbase::pad_bytes(name, dish_name_width); }

std::vector<std::uint32_t> dish_lines(Table& lines, std::string_view dish, bool with_deleted) {
    // Held in an optional so that the guard lasts for the whole walk; without it the setting
    // already in force decides whether marked rows are seen.
    std::optional<DeletedShown> shown;
    if (with_deleted) shown.emplace();
    ensure_order(lines, line_tag);
    KeepPosition keep(lines);
    const std::string key = dish_key(dish);
    const int menu = required_field(lines, "menu");
    std::vector<std::uint32_t> out;
    // Lines of one dish lie together in this order, so the walk ends at the first other name.
    // Returning numbers lets callers change `menu`, which moves a row in the index, without losing
    // their place.
    for (bool hit = lines.seek(key); hit && !lines.eof() && lines.str(menu) == key; lines.skip())
        out.push_back(lines.recno());
    return out;
}

// ---- Nutrient totals

bool counts_as_kg(std::string_view unit, KgRule rule) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    // The plan maker's rule takes only lower-case "kg" at the very start. The other rule ignores
    // case and surrounding blanks, so " KG" counts there but not here. Both accept longer units
    // that begin this way.
    if (rule == KgRule::plan_maker) return unit.substr(0, 2) == "kg";
    const std::string_view t = xbase::trim(unit);
    return t.size() >= 2 && upper(t[0]) == 'K' && upper(t[1]) == 'G';
}

DisplayColumns default_display_nutrients() {
    return {"calorie", "protein", "calcium", "fe", "va", "vb01", "vb02", "niacin", "vc"};
}

DisplayColumns display_nutrients() {
    if (!areas().used("lconfig")) return default_display_nutrients();
    DisplayColumns out;
    // A nutrient numbered n goes to place n - 1. Places no main nutrient claims stay empty, and
    // resolve then counts them as zero.
    for (const Nutrient& n : nutrient_list())
        if (n.main && n.number >= 1 && n.number <= 9)
            out[static_cast<std::size_t>(n.number - 1)] = xbase::ascii_lower(n.field);
    return out;
}

// Adds the current line on top of what the totals already hold; dish_total is the one that clears
// them first.
void newcal(Table& lines, const TotalContext& ctx) { add_line(lines, ctx, resolve(lines, ctx)); }

void dish_total(Table& lines, std::string_view dish, const TotalContext& ctx) {
    for (std::size_t i = 1; i <= 9; ++i) core::g().pdata(4, i) = 0.0;
    ensure_order(lines, line_tag);
    // Field positions are looked up once for the whole dish rather than for each line.
    const Resolved r = resolve(lines, ctx);
    KeepPosition keep(lines);
    const std::string key = dish_key(dish);
    for (bool hit = lines.seek(key); hit && !lines.eof() && lines.str(r.l_menu) == key;
         lines.skip())
        add_line(lines, ctx, r);
}

// ---- Dish operations

bool rename_dish(Recipe& r, std::string_view typed) {
    if (r.dishes.eof()) return false;
    const std::string to = dish_key(xbase::ltrim(typed));
    // The dish's own row is checked as well, so typing the unchanged name is refused too.
    if (dish_name_taken(r.dishes, to)) return false;
    const std::string from = r.dishes.str("menu");
    // Collected under the old name before anything is renamed. Lines marked deleted are included,
    // so that one recalled later still belongs to its dish.
    const auto moved = dish_lines(r.lines, from, true);
    r.dishes.replace("menu", to);
    KeepPosition keep(r.lines);
    const int menu = required_field(r.lines, "menu");
    for (std::uint32_t rec : moved) {
        r.lines.go(rec);
        r.lines.replace(menu, to);
    }
    return true;
}

std::uint32_t add_dish(Recipe& r) {
    // A filter could hide a row that already has this key, and the seek would then lead to a
    // second one. A row that is found is reused.
    r.dishes.set_filter({});
    ensure_order(r.dishes, dish_tag);
    if (!r.dishes.seek(dish_key(""))) {
        r.dishes.append_blank();
    }
    return r.dishes.recno();
}

std::string copy_name(std::string_view dish) { return dish_key("2-" + std::string(dish)); }

bool copy_dish(Recipe& r) {
    if (r.dishes.eof()) return false;
    const std::string dish = r.dishes.str("menu");
    const std::string name = copy_name(dish);
    // Copying "Soup" gives "2-Soup"; copying "Soup" again is refused while that name exists,
    // whereas copying the copy gives "2-2-Soup".
    if (dish_name_taken(r.dishes, name)) return false;
    // Both buffers are secured before the recipe is touched. If the second is refused, the
    // destructor closes the first.
    auto lines_buf = Buffer::take(line_buffer);
    if (!lines_buf) return false;
    auto dish_buf = Buffer::take(dish_buffer);
    if (!dish_buf) return false;
    (*lines_buf)->zap();
    (*dish_buf)->zap();

    Table& d = dish_buf->table();
    d.append_blank();
    // The dish goes through the buffer because append_blank moves the cursor off the source row,
    // and one cursor can't stand on both.
    copy_fields(r.dishes, d, field_map(r.dishes, d, true));
    r.dishes.append_blank();
    copy_fields(d, r.dishes, field_map(d, r.dishes, false));
    r.dishes.replace("menu", name);
    const std::uint32_t copy = r.dishes.recno();

    Table& b = lines_buf->table();
    const auto to_buf = field_map(r.lines, b, true);
    const auto from_buf = field_map(b, r.lines, false);
    {
        KeepPosition keep(r.lines);
        for (std::uint32_t rec : dish_lines(r.lines, dish, true)) {
            r.lines.go(rec);
            b.append_blank();
            copy_fields(r.lines, b, to_buf);
        }
        // Appending starts only after every source line is in the buffer, so new rows can't mix
        // with the ones being read.
        for (std::uint32_t rec = 1; rec <= b.record_count(); ++rec) {
            b.go(rec);
            r.lines.append_blank();
            copy_fields(b, r.lines, from_buf);
            r.lines.replace("menu", name);
        }
    }
    lines_buf->empty_and_close();
    dish_buf->empty_and_close();
    r.dishes.go(copy);
    return true;
}

std::size_t copy_lines_to_buffer(Recipe& r, std::string_view dish) {
    // Accepts a buffer left open earlier and overwrites what it holds. A result of 0 means either
    // that the buffer was refused or that the dish has no lines.
    auto buf = Buffer::use(line_buffer);
    if (!buf) return 0;
    Table& b = buf->table();
    b.zap();
    const auto map = field_map(r.lines, b, true);
    KeepPosition keep(r.lines);
    const auto recs = dish_lines(r.lines, dish, true);
    for (std::uint32_t rec : recs) {
        r.lines.go(rec);
        b.append_blank();
        copy_fields(r.lines, b, map);
    }
    // Closed without emptying: the rows wait in the file for paste_buffer_lines.
    buf->close();
    return recs.size();
}

std::size_t paste_buffer_lines(Recipe& r, std::string_view dish) {
    auto buf = Buffer::use(line_buffer);
    if (!buf) return 0;
    Table& b = buf->table();
    const std::string key = dish_key(dish);
    const auto map = field_map(b, r.lines, false);
    const std::uint32_t n = b.record_count();
    for (std::uint32_t rec = 1; rec <= n; ++rec) {
        b.go(rec);
        r.lines.append_blank();
        copy_fields(b, r.lines, map);
        r.lines.replace("menu", key);
    }
    // Emptied after use, so one copy can be pasted only once.
    buf->empty_and_close();
    return n;
}

// ---- Line operations

std::uint32_t insert_line(Recipe& r, std::string_view dish, std::uint32_t current, InsertAt where) {
    // Makes room by shifting contents, not records: the dish's rows stay where they are, one row
    // is appended at the end, and each line from the insertion point on moves one row down.
    // Returns the record of the blank line, or 0 when `current` isn't on the dish or the buffer is
    // taken.
    const std::string key = dish_key(dish);
    const auto recs = dish_lines(r.lines, key);
    std::size_t start = 0;
    if (!recs.empty()) {
        std::size_t at = 0;
        while (at < recs.size() && recs[at] != current) ++at;
        if (at == recs.size()) return 0;
        // With three lines and `current` the second, "before" starts at 1 and "after" at 2. After
        // the last line the start is 3, the loop below doesn't run, and the appended row is itself
        // the blank one.
        start = where == InsertAt::after ? at + 1 : at;
    }
    auto buf = Buffer::take(line_buffer);
    if (!buf) return 0;
    Table& b = buf->table();
    b.zap();
    if (recs.empty()) {
        buf->empty_and_close();
        return append_blank_line(r.lines, key);
    }
    b.append_blank();
    b.replace("menu", key);
    // Set in the buffer because the blank line's contents are copied from there, `ssort` included.
    b.replace("ssort", "5");
    const auto to_buf = field_map(r.lines, b, false);
    const auto from_buf = field_map(b, r.lines, false);
    // Each line from the start on is pushed onto the buffer and takes the
    // contents of the buffer row before it: the blank one, then its own
    // predecessor's. The buffer holds no marks, so they are carried here.
    bool mark_before = false;  // the blank line's
    // Inserting before B in A, B, C: B's row saves B and takes the blank, C's row saves C and
    // takes B, and the appended row takes C.
    for (std::size_t k = start; k < recs.size(); ++k) {
        r.lines.go(recs[k]);
        const bool own_mark = r.lines.deleted();
        const std::uint32_t before = b.record_count();
        b.append_blank();
        copy_fields(r.lines, b, to_buf);
        b.go(before);
        copy_fields(b, r.lines, from_buf);
        set_deleted(r.lines, mark_before);
        mark_before = own_mark;
    }
    // The last buffer row is the one still without a place: the old last line, or the blank when
    // nothing was shifted.
    b.go(b.record_count());
    r.lines.append_blank();
    r.lines.replace("menu", key);
    copy_fields(b, r.lines, from_buf);
    set_deleted(r.lines, mark_before);
    const std::uint32_t appended = r.lines.recno();
    buf->empty_and_close();
    const std::uint32_t blank = start < recs.size() ? recs[start] : appended;
    r.lines.go(blank);
    return blank;
}

std::uint32_t append_line(Recipe& r, std::string_view dish) {
    return append_blank_line(r.lines, dish_key(dish));
}

// First half of a move: saves the picked line as buffer row 1 and the others after it in their
// order, and returns what put_line needs to check and finish the move. The recipe itself stays
// unchanged.
std::optional<LineMove> pick_line(Recipe& r, std::string_view dish, std::uint32_t current) {
    LineMove move{dish_key(dish), dish_lines(r.lines, dish), false, {}};
    bool on_dish = false;
    for (std::uint32_t rec : move.lines) on_dish = on_dish || rec == current;
    if (!on_dish) return std::nullopt;
    auto buf = Buffer::take(line_buffer);
    if (!buf) return std::nullopt;
    Table& b = buf->table();
    b.zap();
    KeepPosition keep(r.lines);
    r.lines.go(current);
    move.picked_deleted = r.lines.deleted();
    b.append_blank();
    copy_fields(r.lines, b, field_map(r.lines, b, true));
    const auto others = field_map(r.lines, b, false);
    for (std::uint32_t rec : move.lines) {
        if (rec == current) continue;
        r.lines.go(rec);
        // Marks aren't fields, so they travel in the move: entry k belongs to buffer row k + 2.
        move.others_deleted.push_back(r.lines.deleted());
        b.append_blank();
        copy_fields(r.lines, b, others);
    }
    // The rows stay in the file until the second press.
    buf->close();
    return move;
}

bool put_line(Recipe& r, const LineMove& move, std::string_view dish, std::uint32_t current) {
    auto buf = Buffer::take(line_buffer);
    if (!buf) return false;
    Table& b = buf->table();
    const auto recs = dish_lines(r.lines, dish);
    bool on_dish = false;
    for (std::uint32_t rec : recs) on_dish = on_dish || rec == current;
    // The move goes ahead only on the same dish with exactly the same records; a line added or
    // removed between the presses cancels it.
    const bool same = dish_key(dish) == move.dish && recs == move.lines && on_dish;
    // Lines another button left in the buffer since the first press stay
    // there for their own paste.
    if (!holds_pick(b, move)) {
        buf->close();
        return false;
    }
    bool moved = false;
    if (same && recs.size() > 1) {
        const auto map = field_map(b, r.lines, false);
        KeepPosition keep(r.lines);
        std::uint32_t next = 2;
        for (std::uint32_t rec : recs) {
            // The target row takes the picked line and the rest follow in order. With C picked
            // from A, B, C the buffer holds C, A, B; putting it on the first row gives C, A, B, on
            // the second A, C, B.
            const std::uint32_t row = rec == current ? 1 : next++;
            b.go(row);
            r.lines.go(rec);
            copy_fields(b, r.lines, map);
            // For row 1 this wraps round to a huge number, but it isn't used then.
            const std::size_t other = row - 2;
            set_deleted(r.lines, row == 1 ? move.picked_deleted
                                          : other < move.others_deleted.size() &&
                                                move.others_deleted[other]);
        }
        moved = true;
    }
    // A valid pick is used up even when nothing moved, so the next move must start with a new
    // pick.
    buf->empty_and_close();
    return moved;
}

bool set_line_foodstuff(Recipe& r, std::string_view picked, std::string_view key_before,
                        const TotalContext& ctx) {
    const std::string value = xbase::pad_bytes(picked, key_length);
    // Both keys are padded before comparing, so a difference in trailing blanks alone is no change
    // and leaves line and totals as they were.
    if (value == xbase::pad_bytes(key_before, key_length)) return false;
    if (r.lines.eof()) return false;
    // The key is cut at fixed byte positions: name 0 to 19, specifications from 20 and 30, unit
    // from 40.
    r.lines.replace("foodstuffs", value.substr(0, 20));
    r.lines.replace("std1", value.substr(20, 10));
    r.lines.replace("std2", value.substr(30, 10));
    r.lines.replace("unit", value.substr(40, 4));
    // The whole dish is added up again, since the old foodstuff's share can't be taken out of the
    // totals singly; the cursor returns to this line.
    dish_total(r.lines, r.lines.str("menu"), ctx);
    return true;
}

}  // namespace basedata
