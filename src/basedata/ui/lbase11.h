#pragma once

// The dish screen `lbase11`: the dish list with its marks, the search, the
// cooking text, the line grid, the nutrient panel, the dish and line
// buttons and the print-range panel. The rules are in basedata/lbase11.h;
// this form binds them.
//
// Modeless. One window at a time: opening another closes the one before.

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basedata/lbase11.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QFrame;
class QTimer;

namespace printrunner {
class WaitObserver;
}

namespace basedata::ui {

class lbase11;

// The dish list: a mark column and the name, over the dish table's rows in
// name order.
class DishListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DishListModel(lbase11& form, DishEditor& editor, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void reload();
    int row_of(std::uint32_t recno) const;
    std::uint32_t recno_at(int row) const;
    void set_header(const QString& h);

private:
    lbase11& form_;
    DishEditor& editor_;
    std::vector<std::uint32_t> rows_;
    QString header_;
};

// The line grid: a mark column and the eight columns of the line.
class LineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    LineModel(lbase11& form, DishEditor& editor, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void reload();
    // The row's cells painted again from the table (its line stays).
    void refresh_row(int row);
    std::uint32_t recno_at(int row) const;
    int row_of(std::uint32_t recno) const;
    void set_quantity_header(const QString& h);
    void set_key_headers(std::array<QString, 4> h) { keys_ = std::move(h); }

private:
    lbase11& form_;
    DishEditor& editor_;
    std::vector<std::uint32_t> rows_;
    QString quantity_;
    std::array<QString, 4> keys_;
};

class lbase11 : public QDialog {
    Q_OBJECT
public:
    explicit lbase11(const std::string& caption, QWidget* parent = nullptr);
    ~lbase11() override;

    DishEditor& editor() { return *editor_; }
    const std::string& caption() const { return caption_; }
    QTableView* dish_list() const { return dishes_; }
    QTableView* line_grid() const { return lines_; }
    DishListModel* dish_model() const { return dish_model_; }
    LineModel* line_model() const { return line_model_; }
    QLineEdit* search_box() const { return search_; }
    QPlainTextEdit* cooking_box() const { return cook_; }
    QLabel* dish_deleted_label() const { return dish_deleted_; }
    QLabel* line_deleted_label() const { return line_deleted_; }
    QLabel* new_mark() const { return new_mark_; }
    QLabel* hand_mark() const { return hand_mark_; }
    QTimer* blink_timer() const { return blink_; }
    QLabel* panel_value(int i) const { return values_[static_cast<std::size_t>(i)]; }
    QLabel* panel_name(int i) const { return names_[static_cast<std::size_t>(i)]; }
    QPushButton* dish_button(const QString& caption) const;
    QPushButton* line_button(const QString& caption) const;
    QPushButton* line_move_button() const { return line_move_; }
    QPushButton* print_button() const { return print_; }
    QFrame* range_panel() const { return panel_; }
    QLineEdit* from_box() const { return from_; }
    QLineEdit* to_box() const { return to_; }
    QRadioButton* from_option() const { return opt_from_; }
    QRadioButton* to_option() const { return opt_to_; }
    bool closed() const { return closed_; }

    // What the controls do (the handlers call these; tests too).
    void show_dish();
    void run_search();
    void run_contains();
    void blink();
    void go_dish_row(int row);
    // A line cell: the line becomes current (and the key cells remember
    // its key).
    void line_cell(int row, int column);
    void line_double_click(int row, int column);
    void line_right_click(int row, int column);
    void line_typed(int row, int column, const QString& text);
    void open_picker(std::uint32_t line, const std::string& search_text);
    void popup_left();
    void focus_returned();
    void press_dish(const QString& caption);
    void press_line(const QString& caption);
    void press_print();
    void press_panel_ok();
    void press_panel_cancel();
    void rename_current(const QString& typed);
    void store_cooking_text();
    void refresh_lines(std::uint32_t stand_on = 0);
    void refresh_panel();
    void close_screen();
    void set_wait_observer(std::unique_ptr<printrunner::WaitObserver> w);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void finish_close();
    void refresh_dishes();
    void update_line_labels();
    void put_range_name();
    void panel_open(bool open);

    std::string caption_;
    std::unique_ptr<DishEditor> editor_;
    std::unique_ptr<printrunner::WaitObserver> wait_;
    std::string costsheet_seen_;
    bool closed_ = false;
    bool closing_ = false;
    bool cook_dirty_ = false;
    bool new_blue_ = true;

    DishListModel* dish_model_ = nullptr;
    LineModel* line_model_ = nullptr;
    QTableView* dishes_ = nullptr;
    QTableView* lines_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* at_ = nullptr;
    QPlainTextEdit* cook_ = nullptr;
    QLabel *dish_deleted_ = nullptr, *line_deleted_ = nullptr;
    QLabel *new_mark_ = nullptr, *hand_mark_ = nullptr;
    QTimer* blink_ = nullptr;
    std::array<QLabel*, 9> names_{};
    std::array<QLabel*, 9> values_{};
    std::vector<QPushButton*> dish_buttons_, line_buttons_;
    QPushButton* line_move_ = nullptr;
    QPushButton* print_ = nullptr;
    QFrame* panel_ = nullptr;
    QLineEdit *from_ = nullptr, *to_ = nullptr;
    QRadioButton *opt_from_ = nullptr, *opt_to_ = nullptr;
};

// Opens the screen with its caption (the registry's opener); closes an open
// one first.
lbase11* open_lbase11(const std::string& caption);
lbase11* current_lbase11();

}  // namespace basedata::ui
