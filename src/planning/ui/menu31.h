#pragma once

// The stock in/out window `menu31`: three windows over one StockWindowSet
// (planning/stock_window.h). The main window holds the day's stock list and
// the commands; the adjustment window (on top, without a close box) shows
// the selected item's movements and takes its adjustment; the item picker
// "추가할 품목을 선택하세요" (on top, without a close box, hidden at start)
// adds items. Modeless; one window set at a time.

#include <QDialog>
#include <memory>
#include <string>

#include "planning/stock_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace planning::ui {

class menu31;

// The adjustment window.
class Menu31Adjust : public QDialog {
    Q_OBJECT
public:
    explicit Menu31Adjust(menu31& owner);
    void refresh();
    QTableWidget* moves() const { return moves_; }
    QLineEdit* input_box() const { return input_; }
    QLineEdit* output_box() const { return output_; }
    QLineEdit* carried_box() const { return carried_; }
    QLineEdit* closing_box() const { return closing_; }
    // A key typed elsewhere, sent on to the input or output box.
    void type_into(AdjustBox box, const class QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override {}  // no close box, and Esc leaves nothing
    void closeEvent(QCloseEvent* e) override;

private:
    void leave(AdjustBox box);
    menu31& owner_;
    QTableWidget* moves_ = nullptr;
    QLineEdit *input_ = nullptr, *output_ = nullptr, *carried_ = nullptr, *closing_ = nullptr;
    bool leaving_ = false;
};

// The item picker.
class Menu31Picker : public QDialog {
    Q_OBJECT
public:
    explicit Menu31Picker(menu31& owner);
    void refresh();
    QTableWidget* list() const { return list_; }
    QLineEdit* search_box() const { return search_; }
    QLabel* label() const { return label_; }
    QPushButton* search_button() const { return dots_; }
    QPushButton* ok_button() const { return ok_; }
    void run_search();
    void press_add();
    void press_ok();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override {}  // left only through "확인"
    void closeEvent(QCloseEvent* e) override;

private:
    menu31& owner_;
    QTableWidget* list_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton *dots_ = nullptr, *ok_ = nullptr;
    bool filling_ = false;
};

class menu31 : public QDialog {
    Q_OBJECT
public:
    // Opens the tables and the day (StockWindowSet::open); raises what that
    // raises, before any window is shown.
    menu31(const std::string& caption, const std::string& menu_code, QWidget* parent = nullptr);
    ~menu31() override;

    StockWindowSet& set() { return set_; }
    Menu31Adjust* adjust() const { return adjust_; }
    Menu31Picker* picker() const { return picker_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* button(const QString& caption) const;  // by caption, shown or not
    QPushButton* command1() const { return command1_; }
    QPushButton* command2() const { return command2_; }
    QPushButton* adjust_toggle() const { return toggle_; }
    QLineEdit* request_date_box() const { return request_date_; }
    QCheckBox* amount_box() const { return amount_; }
    bool closed() const { return closed_; }

    // The whole window set brought in line with the logic.
    void refresh();
    void refresh_list();
    void refresh_row();
    // The commands (the buttons call these; tests too).
    void press_command1();
    void press_command2();
    void press_toggle();
    void press_day(int delta);
    void press_print(int which);  // 0 "수불", 1 journal print, 2 "재고", 3 stock print
    void press_export();
    void press_request(int which);  // 0 print, 1 preview, 2 export
    void press_program_choice();
    // The closing sequence ("종료", the close box, the registry).
    void close_screen();
    void focus_list();
    void show_adjust_now();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}  // Esc closes nothing: "종료" does
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void place(QDialog* w, const char* form, bool centre);
    void hide_adjust_for_print();
    void after_print();

    StockWindowSet set_;
    Menu31Adjust* adjust_ = nullptr;
    Menu31Picker* picker_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton *command1_ = nullptr, *command2_ = nullptr, *toggle_ = nullptr;
    QPushButton *request_prev_ = nullptr, *request_next_ = nullptr, *request_print_ = nullptr;
    QPushButton *request_preview_ = nullptr, *request_export_ = nullptr, *export_ = nullptr;
    QLineEdit* request_date_ = nullptr;
    QCheckBox* amount_ = nullptr;
    bool filling_ = false;
    bool closing_ = false;
    bool closed_ = false;
};

// The registry's opener: closes an open window set first, then opens one.
menu31* open_menu31(const std::string& caption, const std::string& menu_code);
menu31* current_menu31();

}  // namespace planning::ui
