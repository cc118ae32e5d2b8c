#include "launcher/week_grid.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/utility.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace launcher {

namespace fs = std::filesystem;
using xbase::K;

namespace {

std::string rtrimmed(std::string_view s) { return std::string(xbase::rtrim(s)); }

std::string word(std::string_view keyword, std::string_view english, const char* local) {
    return rtrimmed(core::changedefine("common", keyword, english, K(local), core::g().clanguage));
}

// "yyyymmdd" as a date; nothing for any other text or a date that does not exist.
std::optional<std::chrono::year_month_day> date_of(std::string_view key) {
    if (key.size() != 8) return std::nullopt;
    for (char c : key)
        if (c < '0' || c > '9') return std::nullopt;
    const int y = std::stoi(std::string(key.substr(0, 4)));
    const unsigned m = static_cast<unsigned>(std::stoi(std::string(key.substr(4, 2))));
    const unsigned d = static_cast<unsigned>(std::stoi(std::string(key.substr(6, 2))));
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m},
                                          std::chrono::day{d}};
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

std::string key_text(double key) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08ld", static_cast<long>(key));
    return buf;
}

bool store(WeekShown& week, const core::Week& w, int weekday) {
    for (std::size_t i = 0; i < 7; ++i) week.ymd[i] = key_text(w.keys[i]);
    week.ymd8 =
        std::string(1, w.digits.empty() ? '1' : w.digits[0]) + static_cast<char>('0' + weekday);
    return true;
}

// The integer value of a position field (" 5", "12"); 0 when it holds none.
int position_of(std::string_view n) {
    int value = 0;
    bool digits = false;
    for (char c : n) {
        if (c == ' ' && !digits) continue;
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        digits = true;
    }
    return value;
}

// The day column (1 .. 7) of a date key of the week; 0 when it is none of its days.
int column_of(const WeekShown& week, std::string_view key) {
    for (int d = 1; d <= 7; ++d)
        if (week.key(d) == key) return d;
    return 0;
}

// Calls body(column, position, row) for every day plan row of the week, in
// key order: the rows from the first at or after ymd1 while their date key,
// read as a number, lies within the week.
template <class Body>
void each_row_of_week(xbase::Table& source, const WeekShown& week, Body body) {
    if (!date_of(week.key(1)) || !date_of(week.key(7))) return;  // no week to show
    const long first = std::stol(week.key(1));
    const long last = std::stol(week.key(7));
    const int yyyy = source.field_index("yyyy"), mm = source.field_index("mm"),
              dd = source.field_index("dd"), n = source.field_index("n");
    source.seek_near(week.key(1));
    for (; !source.eof(); source.skip()) {
        const std::string key = source.str(yyyy) + source.str(mm) + source.str(dd);
        const long number = std::atol(key.c_str());
        if (number < first || number > last) break;
        const int d = column_of(week, key);
        if (d == 0) continue;  // a key that is no date of the week
        body(d, position_of(source.str(n)), source);
    }
}

void put(xbase::Table& grid, std::uint32_t row, int column, std::string_view dish) {
    grow_to(grid, row);
    grid.go(row);
    grid.replace(day_fields[static_cast<std::size_t>(column - 1)], dish);
}

// Where a fill writes: straight into the grid table.
struct TableSink {
    xbase::Table& grid;
    void dish(std::uint32_t row, int column, std::string_view text) {
        put(grid, row, column, text);
    }
    // The row just given a dish carries a band's code and colour.
    void band(std::uint32_t, const std::string& code, int colour) {
        grid.replace("id2", code);
        grid.replace("gcolor", static_cast<double>(colour));
    }
};

// Where a fill writes: a picture of the grid in memory, of rows blanked,
// written to the table afterwards in one pass that writes each row once and
// only the fields that change.
struct GridImage {
    struct Line {
        std::array<std::string, 7> dishes{};
        std::string id2;
        int colour = 0;
        bool banded = false;
    };
    std::vector<Line> lines;
    Line& at(std::uint32_t row) {
        if (lines.size() < row) lines.resize(row);
        return lines[row - 1];
    }
    void dish(std::uint32_t row, int column, std::string_view text) {
        at(row).dishes[static_cast<std::size_t>(column - 1)] = std::string(text);
    }
    void band(std::uint32_t row, const std::string& code, int colour) {
        Line& l = at(row);
        l.id2 = code;
        l.colour = colour;
        l.banded = true;
    }
};

template <class Sink>
void plain_into(Sink& sink, xbase::Table& source, const WeekShown& week) {
    const int menu = source.field_index("menu");
    each_row_of_week(source, week, [&](int d, int r, xbase::Table& row) {
        if (r > 0) sink.dish(static_cast<std::uint32_t>(r), d, row.str(menu));
    });
}

template <class Sink>
void combined_into(Sink& sink, xbase::Table& source, const WeekShown& week,
                   const std::array<LauncherTab, tab_count>& tabs) {
    int last_used = 0;
    for (int t = 1; t <= tab_count; ++t)
        if (tabs[static_cast<std::size_t>(t - 1)].used()) last_used = t;
    if (last_used <= 1) {
        plain_into(sink, source, week);
        return;
    }
    const int menu = source.field_index("menu"), id2 = source.field_index("id2");
    int highest = 0;
    for (int t = 2; t <= last_used; ++t) {
        const LauncherTab& tab = tabs[static_cast<std::size_t>(t - 1)];
        if (!tab.used()) continue;
        const std::string prefix = xbase::pad_bytes(tab.code, 5).substr(0, 4);
        const int band_start = highest;
        each_row_of_week(source, week, [&](int d, int n, xbase::Table& row) {
            if (row.str(id2).substr(0, 4) != prefix) return;
            // A row without a position has no place in the band; counted
            // from the band's start it would land on the previous band's
            // last row and overwrite another path's dish.
            if (n <= 0) return;
            const int r = n + band_start;
            if (r > highest) highest = r;
            sink.dish(static_cast<std::uint32_t>(r), d, row.str(menu));
            sink.band(static_cast<std::uint32_t>(r), tab.code, tab.colour);
        });
    }
}

// Writes the picture over the grid: its rows as blank_rows and the fill
// leave them, a row appended for what the grid lacks. A field that holds
// its value already is not written again.
void write_image(xbase::Table& grid, const GridImage& image) {
    std::array<int, 7> day{};
    std::array<std::size_t, 7> width{};
    for (std::size_t k = 0; k < 7; ++k) {
        day[k] = grid.field_index(day_fields[k]);
        width[k] = static_cast<std::size_t>(grid.field(day[k]).width);
    }
    const int id2 = grid.field_index("id2"), gcolor = grid.field_index("gcolor");
    const auto id2_width = static_cast<std::size_t>(grid.field(id2).width);
    // Whether the stored field reads as the value padded to its width.
    auto holds = [](const std::string& stored, const std::string& value, std::size_t w) {
        if (value.size() > w || stored.size() != w) return stored == xbase::pad_bytes(value, w);
        if (stored.compare(0, value.size(), value) != 0) return false;
        return stored.find_first_not_of(' ', value.size()) == std::string::npos;
    };
    auto text = [&](int field, std::size_t w, const std::string& value) {
        if (!holds(grid.str(field), value, w)) grid.replace(field, value);
    };
    const std::uint32_t stored = grid.record_count();
    for (std::uint32_t r = 1; r <= image.lines.size(); ++r) {
        const GridImage::Line& l = image.lines[r - 1];
        if (r <= stored) {
            // As blank_rows leaves it, then the fill's values.
            grid.go(r);
            for (std::size_t k = 0; k < 7; ++k) text(day[k], width[k], l.dishes[k]);
            text(id2, id2_width, l.id2);
            const double colour = static_cast<double>(l.colour);
            if (grid.num(gcolor) != colour || xbase::trim(grid.str(gcolor)).empty())
                grid.replace(gcolor, colour);
        } else {
            // A new row: blank but for what the fill put there.
            grid.append_blank();
            for (std::size_t k = 0; k < 7; ++k)
                if (!l.dishes[k].empty()) grid.replace(day[k], l.dishes[k]);
            if (l.banded) {
                grid.replace(id2, l.id2);
                grid.replace(gcolor, static_cast<double>(l.colour));
            }
        }
    }
}

bool has_table(const std::string& stored_folder, std::string_view name) {
    if (stored_folder.empty()) return false;
    const fs::path folder = platform::host_path(stored_folder);
    return fs::exists(xbase::find_nocase(folder, std::string(name) + ".dbf"));
}

}  // namespace

int WeekShown::selected() const {
    if (ymd8.size() < 2 || ymd8[1] < '1' || ymd8[1] > '7') return 1;
    return ymd8[1] - '0';
}

bool week_of_working_date(WeekShown& week) {
    if (!core::ymdc().lymdc1()) {
        // A working date that is no date: the week of today rather than none.
        const auto today = core::parse_working_date(core::start_day());
        const auto w = today ? core::week_of(today->year, today->month, today->day) : std::nullopt;
        if (!w) return false;
        store(week, *w, w->digits.size() > 1 ? w->digits[1] - '0' : 1);
        return false;
    }
    const auto& lymd = core::g().lymd;
    for (std::size_t i = 0; i < 7; ++i) {
        const core::Value& v = lymd(i + 1);
        week.ymd[i] =
            std::holds_alternative<double>(v) ? key_text(std::get<double>(v)) : core::text_of(v);
    }
    week.ymd8 = core::text_of(lymd(8));
    return true;
}

bool step_week(WeekShown& week, int days) {
    const auto sunday = date_of(week.key(1));
    if (!sunday) return false;
    const std::chrono::year_month_day to{std::chrono::sys_days{*sunday} + std::chrono::days{days}};
    const auto w =
        core::week_of(static_cast<int>(to.year()), static_cast<int>(unsigned(to.month())),
                      static_cast<int>(unsigned(to.day())));
    if (!w) return false;
    return store(week, *w, week.selected());
}

void choose_weekday(WeekShown& week, int d) {
    week.ymd8 = std::string(1, week.week_digit()) + static_cast<char>('0' + d);
    const std::string& key = week.key(d);
    if (key.size() == 8)
        core::move_working_date(std::stoi(key.substr(0, 4)), std::stoi(key.substr(4, 2)),
                                std::stoi(key.substr(6, 2)));
}

std::string week_label(const WeekShown& week) {
    const std::string& sat = week.key(7);
    const int month = sat.size() >= 6 ? std::atoi(sat.substr(4, 2).c_str()) : 0;
    char mm[8];
    std::snprintf(mm, sizeof mm, "%2d", month);
    return sat.substr(0, 4) + word("year", "Y.", "년") + " " + mm + word("month", "M.", "월") +
           " " + std::string(1, week.week_digit()) + word("weeks", "W.", "주");
}

std::string column_header(const WeekShown& week, int d) {
    const std::string& key = week.key(d);
    const std::string mm = key.size() >= 8 ? key.substr(4, 2) : "  ";
    const std::string dd = key.size() >= 8 ? key.substr(6, 2) : "  ";
    return "   " + mm + " / " + dd + " (" + rtrimmed(core::ymdc().lymdc3(d)) + ")";
}

void blank_rows(xbase::Table& grid) {
    const std::string blank20(20, ' ');
    for (std::uint32_t r = 1; r <= grid.record_count(); ++r) {
        grid.go(r);
        for (auto field : day_fields) grid.replace(field, blank20);
        grid.replace("id2", std::string(5, ' '));
        grid.replace("gcolor", 0.0);
    }
}

void grow_to(xbase::Table& grid, std::uint32_t rows) {
    while (grid.record_count() < rows) grid.append_blank();
}

void fill_plain(xbase::Table& grid, xbase::Table& source, const WeekShown& week) {
    TableSink sink{grid};
    plain_into(sink, source, week);
}

void fill_combined(xbase::Table& grid, xbase::Table& source, const WeekShown& week,
                   const std::array<LauncherTab, tab_count>& tabs) {
    TableSink sink{grid};
    combined_into(sink, source, week, tabs);
}

OpenedSources open_week_sources(const LauncherContext& ctx, std::string_view command1_caption,
                                std::string& reported) {
    auto& areas = xbase::WorkAreas::global();
    OpenedSources out;
    FillResult& result = out.result;
    const bool combined = ctx.combined();
    const bool planning_button = xbase::rtrim(command1_caption).substr(0, K("식단짜기").size()) ==
                                 std::string_view(K("식단짜기"));
    // Whatever these aliases held belongs to the path that filled last.
    areas.close("sfdbf1");
    areas.close("ctdfood");

    std::string missing;
    xbase::Table* source = nullptr;
    if (!ctx.folders_ok) {
        // The refusal of the path's folder names has been reported; nothing
        // is opened there.
        result.outcome = FillOutcome::empty;
    } else if (combined) {
        if (planning_button) {
            result.set_command1 = true;
            result.command1_visible = false;
        }
        if (has_table(ctx.comndata, "sfdbf1"))
            source = &areas.use(platform::host_path(ctx.comndata), "sfdbf1", "sfdbf1",
                                xbase::OpenMode::shared, "sfdbf1");
        else
            missing = "sfdbf1.dbf";
    } else if (has_table(ctx.workdata, "sfdbf1")) {
        source = &areas.use(platform::host_path(ctx.workdata), "sfdbf1", "sfdbf1",
                            xbase::OpenMode::shared, "sfdbf1");
        result.set_command1 = true;
        result.command1_visible = true;
    } else {
        reported.clear();
        platform::message_box("해당 경로로 다시 login하여 주십시오.", "morva95");
        core::g().tdata(5) = std::string("login");
        result.outcome = FillOutcome::relogin;
        return out;
    }

    // The orders are the order-period controls' and the order prints': a
    // screen without them has no word to say about their absence.
    std::string missing_orders;
    if (ctx.folders_ok) {
        if (has_table(ctx.orderdata, "ctdfood"))
            areas.use(platform::host_path(ctx.orderdata), "ctdfood", "ctdfood",
                      xbase::OpenMode::shared, "ctdf");
        else if (ctx.reads_orders)
            missing_orders = "ctdfood.dbf";
    }

    if (combined && !missing.empty()) {
        // A combined grid without its common tables stays empty rather than
        // showing part of the week.
        result.outcome = FillOutcome::empty;
        source = nullptr;
    }
    if (!missing.empty()) result.missing.push_back({ctx.comndata, missing});
    if (!missing_orders.empty()) result.missing.push_back({ctx.orderdata, missing_orders});
    out.source = source;
    return out;
}

void fill_from(xbase::Table& grid, xbase::Table* source, const LauncherContext& ctx,
               const WeekShown& week) {
    // The same rows as blank_rows, the fill and grow_to would leave.
    GridImage image;
    image.lines.resize(grid.record_count());
    if (source) {
        if (ctx.combined())
            combined_into(image, *source, week, ctx.tabs);
        else
            plain_into(image, *source, week);
    }
    const auto least = static_cast<std::size_t>(min_grid_rows);
    if (image.lines.size() < least) image.lines.resize(least);
    write_image(grid, image);
    grid.go_top();
}

void report_missing(const LauncherContext& ctx, const FillResult& result, std::string& reported) {
    (void)ctx;
    if (result.missing.empty()) {
        reported.clear();
        return;
    }
    std::string what;
    for (const MissingTables& m : result.missing)
        what += (what.empty() ? "" : "\n") + m.folder + " : " + m.tables;
    if (what == reported) return;
    reported = what;
    const std::string lead = core::changedefine(
        "common", "nocommonfiles", "These files are missing in the common folder.",
        K("공통경로에 다음 파일이 없습니다."), core::g().clanguage);
    platform::message_box(xbase::from_cp949(lead + "\n" + what), "morva95", platform::Buttons::ok,
                          platform::Icon::exclamation);
}

FillResult fill_week_grid(xbase::Table& grid, const LauncherContext& ctx, const WeekShown& week,
                          std::string_view command1_caption, std::string& reported) {
    OpenedSources opened = open_week_sources(ctx, command1_caption, reported);
    if (opened.result.outcome == FillOutcome::relogin) return opened.result;
    fill_from(grid, opened.source, ctx, week);
    report_missing(ctx, opened.result, reported);
    return opened.result;
}

}  // namespace launcher
