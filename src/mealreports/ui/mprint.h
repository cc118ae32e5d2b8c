#pragma once

// The weekly menu sheet window `mprint`: the title and the four approval
// boxes, the place box, the period boxes, the sheet as a grid of seven
// editable day columns in the rows' colours, the days option, the check
// box, the minimum line count and the commands. Modeless; one at a time.
// Esc, the close box and "종료" close it.

#include <memory>
#include <string>

#include "core/screens.h"
#include "mealreports/menu_sheet.h"
#include "mealreports/ui/week_sheet_form.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace mealreports::ui {

class mprint : public WeekSheetForm {
    Q_OBJECT
public:
    // WITH the caption (and the menu code, not used further). Builds the
    // sheet; raises what that raises.
    explicit mprint(const core::ScreenArgs& with, QWidget* parent = nullptr);
    ~mprint() override;

    MenuSheetScreen& screen() { return *screen_; }
    QCheckBox* check_box() const { return check_; }
    QSpinBox* lines_box() const { return lines_; }
    QLineEdit* place_box() const { return place_; }
    QLineEdit* first_box() const { return first_; }
    QLineEdit* last_box() const { return last_; }

    // The grid and the boxes brought in line with the sheet.
    void refresh();
    void press_rebuild();
    void press_print(bool preview);
    void press_export();
    void close_screen();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Esc closes
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    std::unique_ptr<MenuSheetScreen> screen_;
    QLineEdit *place_ = nullptr, *first_ = nullptr, *last_ = nullptr;
    QCheckBox* check_ = nullptr;
    QSpinBox* lines_ = nullptr;
};

// The registry's opener: an open menu sheet is closed first. A sheet that
// cannot be built is reported, its "mprt" mark cleared, and null comes back.
mprint* open_mprint(const core::ScreenArgs& with);
mprint* current_mprint();

}  // namespace mealreports::ui
