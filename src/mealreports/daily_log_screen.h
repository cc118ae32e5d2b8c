#pragma once

// What both daily log screens (one work path, a combined path) do alike,
// without their windows: the settings, the day moves with the save before
// them, the date and place boxes, the line and cell commands, the picker's
// hand-off, the print job and the export with the program start, the
// closing step. Each screen adds its log, its header records and its print
// header and export lines.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mealreports/daily_log.h"
#include "mealreports/weekplan_screen.h"
#include "printrunner/handoff.h"

namespace mealreports {

// Where both screens store their window position.
inline constexpr const char* daily_log_position = "report3";

class LogScreen {
public:
    LogScreen(std::string caption, std::string menu_code);
    virtual ~LogScreen() = default;
    LogScreen(const LogScreen&) = delete;
    LogScreen& operator=(const LogScreen&) = delete;

    std::string caption;
    std::string menu_code;
    LogSettings settings;
    bool hid_toolbar = false;

    // Builds when the automatic build is ticked or the day has no saved
    // block; else loads it.
    virtual void show_day() = 0;
    // "새로작성" after its question was answered OK.
    virtual void rebuild() = 0;
    // "어제" (-1) and "내일" (+1): save, step the day, new caption, show.
    void move_day(int direction, int left = -1, int top = -1);
    // The check boxes and the spinner; ticking the automatic build builds.
    void set_recommended(bool on);
    void set_automatic(bool on);
    void set_nutrient_count(int n);

    // The date box and the place box, bound to pdata (1,8) and (1,10).
    std::string date_text() const;
    void set_date_text(std::string_view text);
    std::string place() const;
    void set_place(std::string_view text);

    // Line commands on the cursor row (from 1).
    bool insert(int row);
    bool remove(int row);
    bool restore(int row);
    // A cell of row r (1 aa .. 16 qq) typed: stored as the cell's text.
    void set_cell(int r, int field, std::string_view text);
    // The total (field 1) or portion (field 2) cell left after a change.
    void rescaled(int r, int field, double before);

    // The name cell: the picker's hand-off (tdir(1), tdir(4), tdir(5)) for
    // row r and its search text; the caption it opens with.
    std::string open_pick(int r, std::string_view search);
    // When the name cell is active again: the picker's answer applied to the
    // remembered row; false on Cancel (tdir(4) then takes the cell's text).
    bool pick_returned();
    bool picking() const { return pick_row_ > 0; }

    // The layout of the spinner's nutrient count.
    std::string report_name() const;
    virtual printrunner::JobHeader job_header(std::string_view mode) const = 0;
    // Takes the units from the sheet's first row, waits for the hand-off,
    // hands over the sheet, starts the runner. False when the wait was left.
    // Raises xbase::Error 1405 when the runner cannot be started.
    bool print(std::string_view mode, const PrintRoute& route = {});
    // The export's text (CP949, CR LF lines).
    virtual std::string export_text() const = 0;
    // Writes the export and opens the workbook excel\dayrep3 in the
    // spreadsheet program (the export itself while the workbook is missing).
    virtual std::filesystem::path export_sheet();

    // The save of the day, then the window position (-1: none to store).
    void closing_step(int left, int top);
    bool closed() const { return closed_; }

    // The log's day, and the totals its panel shows.
    virtual std::string& day() = 0;
    virtual const std::optional<TotalBoxes>& totals() const = 0;

protected:
    virtual LogKind kind() const = 0;
    virtual std::string layout_prefix() const = 0;  // "sfrep3", "sfrep33"
    virtual std::string export_name() const = 0;    // the export's file in excel\;
    virtual void save() = 0;
    virtual void recalculate() = 0;
    virtual void use_recommended(bool on) = 0;
    virtual void build() = 0;
    virtual double persons() const = 0;
    virtual const std::array<std::string, log_nutrients>& nutrient_fields() const = 0;
    virtual std::string base_folder() const = 0;
    // Called by a day move after the save, before the day changes.
    virtual void leaving_day() {}
    // The export lines both screens write alike: the first four, and the
    // sheet rows (fn blank, ", ", aa .. ll at full width).
    std::vector<std::string> export_head() const;
    static std::vector<std::string> export_rows();
    static std::string export_lines(const std::vector<std::string>& lines);
    // The header fields of Title and Line1 to Line7.
    printrunner::JobHeader job_head(std::string_view mode) const;

    // The hand-off every log opens with: the day tymd(1), the path code
    // tdata(7) at five bytes, the base folder tdir(1), the data folder tdir(2).
    struct Handoff {
        std::string day, id2, basedata, workdata;
    };
    static Handoff handoff();
    // A screen that cannot open leaves nothing of itself behind: its tables
    // closed, its olist mark cleared and the toolbar shown again.
    void undo_open(void (*close_tables)(), const char* olist_code) noexcept;

    bool closed_ = false;
    int pick_row_ = 0;
};

// The half of a log screen that only hands on to its log (`DailyLog`,
// `CombinedLog`): both logs keep the day, totals, switch, persons, fields and
// base folder under the same names.
template <class Log>
class LogScreenOn : public LogScreen {
public:
    using LogScreen::LogScreen;

    Log log;

    std::string& day() override { return log.ymd1; }
    const std::optional<TotalBoxes>& totals() const override { return log.totals; }

protected:
    void save() override { log.save(); }
    void recalculate() override { log.recalculate(); }
    void use_recommended(bool on) override { log.recommended = on; }
    void build() override { log.newr3(); }
    double persons() const override { return log.man; }
    const std::array<std::string, log_nutrients>& nutrient_fields() const override {
        return log.fields;
    }
    std::string base_folder() const override { return log.basedata; }

    void take_handoff() {
        Handoff h = handoff();
        log.ymd1 = std::move(h.day);
        log.id2 = std::move(h.id2);
        log.basedata = std::move(h.basedata);
        log.workdata = std::move(h.workdata);
    }
};

}  // namespace mealreports
