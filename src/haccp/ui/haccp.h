#pragma once

// The HACCP screen `haccp`: the program tabs, the week label, the week grid
// and the week buttons over a haccp::Screen, the help button, and the
// fourteen pages of Pageframe2: thirteen record pages and the export page,
// which stays disabled until it is built. One instance: opening it again
// brings the open one to the front.

#include <QWidget>
#include <array>

#include "haccp/pages.h"
#include "haccp/screen.h"

class QPushButton;
class QTabWidget;

namespace core {
class lcombobox;
class lgrid;
class llabel;
}  // namespace core

namespace launcher {
class TabRow;
namespace ui {
class WeekModel;
}
}  // namespace launcher

namespace haccp::ui {

class record_page;

class haccp : public QWidget {
    Q_OBJECT
public:
    // The opening steps; raises xbase::Error when a table cannot be had.
    explicit haccp(QWidget* parent = nullptr);
    ~haccp() override;

    Screen& logic() { return screen_; }
    launcher::TabRow* pageframe1() const { return tabs_; }
    core::llabel* label1() const { return label_; }
    core::lgrid* grid1() const { return grid_; }
    launcher::ui::WeekModel* grid_model() const { return model_; }
    QPushButton* command3() const { return back_; }
    QPushButton* command4() const { return forward_; }
    QPushButton* command5() const { return help_; }
    QTabWidget* pageframe2() const { return pages_; }
    // Record page 1 .. 13 of Pageframe2.
    // Record page p (1 .. 13), its widgets made the first time; else null.
    record_page* record(int page);
    // The item-list rebuild that the dish and foodstuff pages run when they
    // are activated: the screen's own, unless a test gives another.
    void set_rebuild(Rebuild rebuild) { rebuild_ = std::move(rebuild); }
    core::lcombobox* lcombobox1() const { return source_; }

    void tab_clicked(int n);
    void select_day(int d);
    void focus_day_list();
    void step(int direction);
    // The user picked source item `item` (1 .. 4).
    void source_chosen(int item);

signals:
    // The item list was rebuilt (day, week, path or source changed): the
    // page shown redraws it.
    void items_rebuilt();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void build_pages();
    // The activation of the record page shown; the export page has none.
    void activate_shown_page();
    // What the pages hold typed and not yet stored goes to its rows.
    void store_pages();
    void apply();
    void close_later();
    void show_source();

    Screen screen_;
    launcher::TabRow* tabs_ = nullptr;
    core::llabel* label_ = nullptr;
    core::lgrid* grid_ = nullptr;
    launcher::ui::WeekModel* model_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    QPushButton* help_ = nullptr;
    QTabWidget* pages_ = nullptr;
    std::array<record_page*, page_count> records_{};
    Rebuild rebuild_;
    core::lcombobox* source_ = nullptr;
    bool shown_once_ = false;
    bool busy_ = false;
    bool closed_ = false;
};

// The registry's opener: the open screen raised, else a new one shown.
haccp* open_haccp();

}  // namespace haccp::ui
