#pragma once

// The daily log window `report3` of one work path: the shared log window
// with the day's dish text as its dish block, the head-count button and the
// list-order box.

#include <memory>
#include <string>

#include "mealreports/daily_log3_screen.h"
#include "mealreports/ui/daily_log_window.h"

class QComboBox;

namespace mealreports::ui {

class report3 : public LogWindow {
    Q_OBJECT
public:
    // Opens the tables and shows the day; raises what that raises.
    report3(const std::string& caption, const std::string& menu_code, QWidget* parent = nullptr);
    ~report3() override;

    DailyLog3Screen& screen() { return *screen_; }
    QLineEdit* dish_box() const { return dishes_; }
    QComboBox* order_box() const { return order_; }

    // "급식인원": the head-count screen opened on the day.
    void press_head_counts();
    // The head-count screen closed: the header re-read, the day saved and
    // the screen opened again.
    void head_counts_returned();
    void press_list_order(int order);

protected:
    QLayout* dish_block(QLineEdit* date, QLineEdit* place) override;
    const char* insert_tooltip() const override {
        return "현 재료식품 커서 위치에 빈 줄을 삽입합니다.";
    }
    void add_commands(QHBoxLayout* bar) override;
    void refresh_own() override;
    void close_log() override;
    void returned(const std::string& code) override;

private:
    std::unique_ptr<DailyLog3Screen> screen_;
    QLineEdit* dishes_ = nullptr;
    QComboBox* order_ = nullptr;
};

// The registry's opener: closes an open daily log first, then opens one.
report3* open_report3(const std::string& caption, const std::string& menu_code);
report3* current_report3();

}  // namespace mealreports::ui
