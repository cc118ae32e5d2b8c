#pragma once

// The combined daily log window `report33`: the shared log window with the
// three menu lines of its sub-programs as its dish block.

#include <memory>
#include <string>

#include "mealreports/daily_log33_screen.h"
#include "mealreports/ui/daily_log_window.h"

namespace mealreports::ui {

class report33 : public LogWindow {
    Q_OBJECT
public:
    // Opens the tables and shows the day; raises what that raises.
    report33(const std::string& caption, const std::string& menu_code, QWidget* parent = nullptr);
    ~report33() override;

    DailyLog33Screen& screen() { return *screen_; }
    QLineEdit* menu_line(int i) const { return menus_[i]; }

protected:
    QLayout* dish_block(QLineEdit* date, QLineEdit* place) override;
    const char* insert_tooltip() const override {
        return "현 재료식품 커서 위치에 빈줄을 삽입합니다.";
    }
    void refresh_own() override;
    void close_log() override;

private:
    std::unique_ptr<DailyLog33Screen> screen_;
    QLineEdit* menus_[3] = {};
};

// The registry's opener: closes an open combined log first, then opens one.
report33* open_report33(const std::string& caption, const std::string& menu_code);
report33* current_report33();

}  // namespace mealreports::ui
