#pragma once

// The order print screen `menu213`: the document box, the supplier box,
// the period with its arrows, the four boxes, the date and delivery boxes,
// the page and command buttons and the grid of the chosen document. Its
// logic is orderdocs/print_screen.h. Modeless; one at a time.

#include <QDialog>
#include <memory>

#include "core/screens.h"
#include "orderdocs/print_screen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace core {
class FocusReturn;
}

namespace orderdocs::ui {

class menu213 : public QDialog {
    Q_OBJECT
public:
    // Opens the tables and builds the chosen document; raises what that
    // raises. `running()` is false when another order print screen held the
    // scratch tables: the form then closes at once.
    explicit menu213(const core::ScreenArgs& with, QWidget* parent = nullptr);
    ~menu213() override;

    PrintScreen& screen() { return screen_; }
    bool running() const { return running_; }
    bool closed() const { return closed_; }
    QComboBox* document_box() const { return documents_; }
    QComboBox* supplier_box() const { return suppliers_; }
    QTableWidget* grid() const { return grid_; }
    QLineEdit* period_box(bool start) const { return start ? start_ : end_; }
    QCheckBox* box(int i) const { return boxes_[i]; }          // 0 업체명 .. 3 업군별
    QPushButton* command(int i) const { return buttons_[i]; }  // 0..7, as in the row

    // The controls drawn again from the screen values and the shown table.
    void refresh();
    void close_screen();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void fill_grid();
    void act(const std::function<void()>& step, const char* where);

    PrintScreen screen_;
    bool running_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool filling_ = false;
    QComboBox *documents_ = nullptr, *suppliers_ = nullptr;
    QLineEdit *start_ = nullptr, *end_ = nullptr, *date_ = nullptr, *delivery_ = nullptr;
    QLabel *label_ = nullptr, *until_ = nullptr, *page_ = nullptr;
    QRadioButton *weekly_ = nullptr, *monthly_ = nullptr;
    QCheckBox* boxes_[4] = {};
    QPushButton* buttons_[8] = {};
    QPushButton* arrows_[4] = {};
    QTableWidget* grid_ = nullptr;
    core::FocusReturn* focus_ = nullptr;
};

// The registry's opener: closes an open order print screen first. An error
// of the table store is reported the application's way and no window is
// left.
menu213* open_menu213(const core::ScreenArgs& with);
menu213* current_menu213();

}  // namespace orderdocs::ui
