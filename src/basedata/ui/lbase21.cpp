/*
 * Runs the modeless food list dialog, whose mode (editor, intake, adder or picker) comes from its
 * caption and decides which tables open and which controls show. A main list and a reference list
 * each pair a FoodList over a table with a model and a grid; moving in a grid calls row_changed or
 * reference_row_changed, which fill the boxes from the table's current record. Handlers therefore
 * put that record back after work that may move it. set_state switches between list, pick, unit
 * link and print range, building the two panels when first needed. The globals tdir(4) and tdir(5)
 * carry the search text in, the picked value out and the print range between. Every way of closing
 * ends in finish_close, which lets go of grids, lists and tables in that order.
 */
#include "basedata/ui/lbase21.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "basedata/intakes.h"
#include "basedata/price_survey_port.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "printrunner/handoff.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace basedata::ui {

using xbase::K;
using xbase::Table;

namespace {

// The designed width in pixels and the least width of the window. Fixed positions are counted from
// it, and place_controls treats any width beyond it as room to share out.
constexpr int form_width = 780;

QString q(std::string_view cp949) { return platform::field_text(cp949); }
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Text boxes take the desktop's input method, so that Hangul can be typed
// straight away; Qt has no call that chooses the Hangul mode itself.
void take_input_method(QWidget* w) {
    w->setAttribute(Qt::WA_InputMethodEnabled, true);
    w->setInputMethodHints(Qt::ImhNone);
}

// The first line of the message is the code of an xbase::Error; any other exception shows 0 there.
void report(const std::exception& e) {
    int number = 0;
    if (const auto* x = dynamic_cast<const xbase::Error*>(&e)) number = x->code();
    platform::message_box(std::to_string(number) + "\n" + e.what(), "morva95",
                          platform::Buttons::ok, platform::Icon::stop);
}

// The dialog deletes itself on closing, so this is a QPointer: it turns null when the object goes
// and cannot be left dangling.
QPointer<lbase21> g_open;

// A cell of the grid has its editor open.
bool editing(const QAbstractItemView* g) {
    // A null grid counts as not editing, because the reference grid does not exist until its panel
    // has been built.
    return g && g->currentIndex().isValid() && g->indexWidget(g->currentIndex());
}

// 7 pixels a character of the field and 10 more, or as wide as the column's
// header when that is wider (the English headers are longer than the
// Korean ones the width was made for).
// Each caption is measured once in its font: a wide grid has tens of them,
// and laying out their text is much of opening the screen.
int caption_width(const QFont& font, const QString& caption) {
    // Both statics outlive the dialog, so a second opening measures nothing again. The table holds
    // widths for one font at a time and is emptied when another font is asked for, since a width
    // kept from the old font would be wrong.
    static QFont measured_in;
    static QHash<QString, int> widths;
    if (!(font == measured_in)) {
        widths.clear();
        measured_in = font;
    }
    auto it = widths.constFind(caption);
    if (it != widths.constEnd()) return *it;
    const int w = QFontMetrics(font).horizontalAdvance(caption);
    widths.insert(caption, w);
    return w;
}

void set_column_width(QTableView* grid, int column, int field_width) {
    const QString header =
        grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The 12 pixels are room around the header's text. A field 10 characters wide asks for 7 * 10
    // + 10 = 80; a header measuring 90 asks for 102, so the column becomes 102.
    const int text = caption_width(grid->horizontalHeader()->font(), header) + 12;
    grid->setColumnWidth(column, std::max(7 * field_width + 10, text));
}

// The print button's icon, read from the style once.
const QIcon& print_icon(const QStyle* style) {
    // Held by a pointer that is not deleted, so no QIcon destructor runs at program exit after the
    // application object has gone. The style of the first caller decides the icon for all later
    // ones.
    static const QIcon* icon = new QIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
    return *icon;
}

}  // namespace

// Gives the model its store rule: edit_cell does the work and its answer is turned into the grid's
// own result type. The two flags are captured by value, so the rule may outlive this call. Binding
// again replaces the earlier rule, which layout_intake uses to turn the short names off.
void bind_cell_rules(PageModel& model, bool main_list, bool short_names) {
    model.edit = [main_list, short_names](Table& t, int field, const std::string& typed) {
        switch (edit_cell(t, field, typed, main_list, short_names)) {
            case CellEdit::stored:
                return core::CellStore::stored;
            case CellEdit::refused:
                return core::CellStore::refused;
            case CellEdit::unchanged:
                break;
        }
        return core::CellStore::unchanged;
    };
}

// ---------------------------------------------------------------- lbase21

lbase21::lbase21(const std::string& caption, QWidget* parent)
    : QDialog(parent), caption_(caption), mode_(lbase21_mode(caption)) {
    // An accepted close deletes the object, so code that may run later, such as the timer and the
    // registered closer, holds a QPointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // A maximise button: the main list takes the room it gives.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint;
    // closeEvent accepts an outside close in these same two modes; the two conditions have to
    // agree, or the window would show a close button that does nothing.
    if (mode_ == Lbase21Mode::editor || mode_ == Lbase21Mode::intake)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(platform::to_qstring(caption));
    setProperty("help_topic", 2620);

    auto& areas = xbase::WorkAreas::global();
    if (mode_ == Lbase21Mode::intake) {
        // The tables must be open before the lists are made, because a FoodList is built on the
        // table found under its alias, and before build, which reads the main table's fields for
        // the columns.
        open_intake_tables(core::g().tdir(1), xbase::trim(core::g().tdir(5)));
        main_ = std::make_unique<FoodList>(areas.get(main_alias), std::string(intake_tag));
        reference_ =
            std::make_unique<FoodList>(areas.get(reference_alias), std::string(intake_tag));
    } else {
        open_lbase21_tables(core::g().tdir(1));
        main_ = std::make_unique<FoodList>(areas.get(main_alias));
        reference_ = std::make_unique<FoodList>(areas.get(reference_alias));
    }
    build(0);

    if (auto p = datastore::window_position(lbase21_form)) move(p->left, p->top);

    if (mode_ == Lbase21Mode::editor) {
        // With group_shown_ false the OK and Cancel buttons stay hidden; set_state reads the flag,
        // so it is set first. They appear once a panel or the unit link returns to the list, where
        // the flag becomes true.
        group_shown_ = false;
        set_state(ListState::list);
        grid1_->go_to(main_->first_row(), true);
        row_changed();
    } else if (mode_ == Lbase21Mode::intake) {
        layout_intake();
        grid1_->go_to(main_->first_row(), true);
        grid2_->go_to(reference_->first_row(), true);
        row_changed();
    } else {
        group_shown_ = true;
        set_state(ListState::pick);
        // tdir(5) brings in the text to look for, and press_ok later puts the picked value in the
        // same place. A leading '@' asks for names containing the text: "@rice" leaves "rice" in
        // the box and runs the contains search, while "rice" runs the seek.
        const std::string text = core::g().tdir(5);
        search1_->setText(platform::to_qstring(text));
        if (text.starts_with('@')) {
            search1_->setText(platform::to_qstring(text.substr(1)));
            run_contains(false);
        } else {
            run_search(false);
        }
    }
    // The registered closer does nothing once the dialog is gone, and finish_close takes the entry
    // out again.
    core::register_open_screen(lbase21_code, [self = QPointer<lbase21>(this)] {
        if (self) self->close_screen();
    });
}

lbase21::~lbase21() {
    // A dialog destroyed without a close event, for instance along with its parent, still releases
    // its tables here. After a normal close this returns at once.
    finish_close();
    // A closed dialog may be destroyed after the next one has opened, so the pointer is cleared
    // only if it still names this object.
    if (g_open == this) g_open = nullptr;
}

std::string lbase21::text_of(const QString& s) const { return platform::from_qstring(s); }

// Part 0 makes the main list and its controls, part 1 the print panel, and any other value the
// unit-link panel. Part 0 has to come first, since the link panel reuses its columns. Until their
// part is built the panel pointers and grid2_ are null, so shared code checks them before use.
void lbase21::build(int part) {
    auto label = [this](const char* text, int x, int y, int w, QWidget* parent = nullptr) {
        auto* l = new QLabel(u(text), parent ? parent : this);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    auto box = [this](int x, int y, int w, QWidget* parent = nullptr) {
        auto* b = new QLineEdit(parent ? parent : this);
        b->setGeometry(x, y, w, 22);
        return b;
    };
    auto push = [this](const char* text, int x, int y, int w, QWidget* parent = nullptr) {
        auto* b = new QPushButton(u(text), parent ? parent : this);
        b->setGeometry(x, y, w, 25);
        // In a QDialog an auto-default button is pressed by Enter. Here Enter ends typing in a box
        // or a cell, so no button may take it.
        b->setAutoDefault(false);
        return b;
    };

    // Wiring.
    auto guard = [this](auto fn) {
        // Wraps a handler: nothing runs after closing, and an exception becomes a message instead
        // of passing through Qt's signal code. asking_ is a count, not a flag, because guarded
        // work can nest; while it is above 0 a picker that loses activation, say to a message box,
        // is not cancelled.
        return [this, fn] {
            if (closed_) return;
            ++asking_;
            try {
                fn();
            } catch (const std::exception& e) {
                report(e);
            }
            --asking_;
        };
    };
    if (part == 0) {
        // Columns: 7 pixels a character of the field's width plus 10, the
        // field's name in capitals, the key's four localised, then the nutrient
        // list's headers.
        const Table& t = main_->table();
        std::vector<GridColumn>& columns = columns_;
        const bool intake = mode_ == Lbase21Mode::intake;
        // If the nutrient list cannot be read, the columns are made from an empty list and the
        // screen still opens.
        try {
            columns =
                intake ? intake_columns(nutrient_list(), t) : column_mapping(nutrient_list(), t);
        } catch (const std::exception&) {
            columns = intake ? intake_columns({}, t) : column_mapping({}, t);
        }
        const std::string lang = core::g().clanguage;
        const std::pair<const char*, std::pair<const char*, const char*>> keys[] = {
            {"foodstuffs", {"Description", "품명"}},
            {"std1", {"Standard1", "규격1"}},
            {"std2", {"Standard2", "규격2"}},
            {"unit", {"Unit", "단위"}}};
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i < 4) {
                columns[i].header = core::changedefine(
                    "common", keys[i].first, keys[i].second.first, K(keys[i].second.second), lang);
            } else if (columns[i].header == xbase::ascii_lower(t.field(static_cast<int>(i)).name)) {
                // A header that still equals its field's lower-case name was given no better one,
                // so it is shown in capitals: "ash" over a field ASH becomes "ASH". The cast to
                // unsigned char is needed because toupper is undefined for negative values, which
                // bytes of Korean text can be.
                std::string upper = columns[i].header;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                columns[i].header = upper;
            }
        }

        // Search row and detail boxes.
        search_label_ = label("검색어", 4, 4, 44);
        search1_ = box(50, 4, 140);
        take_input_method(search1_);
        at1_ = push("@", 192, 2, 24);
        basis_ = label("", 222, 4, 100);
        fss_label_ = label("약칭", 326, 4, 30);
        fss_ = box(358, 4, 150);
        take_input_method(fss_);
        loss_label_ = label("페기율", 512, 4, 40);
        loss_ = box(554, 4, 34);
        percent_label_ = label("%", 590, 4, 14);
        weight_label_ = label("중량", 608, 4, 30);
        mass_ = box(640, 4, 80);
        kg_label_ = label("Kg", 722, 4, 20);

        bar1_ = new QScrollBar(Qt::Vertical, this);
        bar1_->setGeometry(form_width - 20, 28, 16, 106);
        model1_ = new PageModel(*main_, columns, this);
        bind_cell_rules(*model1_, true);
        grid1_ = new PageGrid(*main_, model1_, bar1_, this);
        grid1_->setGeometry(4, 28, form_width - 24, 106);

        // Column c takes its width from field c of the table, so the columns have to stand in the
        // order of the fields.
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            set_column_width(grid1_, c, t.field(c).width);

        delete_ = push("삭제", 4, 137, 60);
        recall_ = push("복구", 66, 137, 60);
        copy_ = push("복사", 128, 137, 60);
        add_ = push("추가", 190, 137, 60);
        state_button_ = push("단위연결", 252, 137, 76);
        print_ = push("", 330, 137, 36);
        print_->setIcon(print_icon(style()));
        print_->setToolTip(u("인쇄"));
        ok_ = push("확인", 620, 137, 74);
        cancel_ = push("취소", 698, 137, 74);

        // textEdited comes from the user's typing and not from setText, so pending_ marks a search
        // that is really wanted. Typing sets it; Enter raises editingFinished, which clears it and
        // searches. The search moves the focus to the grid, and if leaving the box raises
        // editingFinished again, pending_ is already clear and the list stays where it is.
        connect(search1_, &QLineEdit::textEdited, this, [this] { pending_ = pending_main_search; });
        connect(search1_, &QLineEdit::editingFinished, this, guard([this] {
                    if (pending_ != pending_main_search) return;
                    pending_ = pending_none;
                    run_search(false);
                }));
        connect(at1_, &QPushButton::clicked, this, guard([this] { run_contains(false); }));
        connect(delete_, &QPushButton::clicked, this, guard([this] { press_delete(); }));
        connect(recall_, &QPushButton::clicked, this, guard([this] { press_recall(); }));
        connect(copy_, &QPushButton::clicked, this, guard([this] { press_copy(); }));
        connect(add_, &QPushButton::clicked, this, guard([this] { press_add(); }));
        connect(state_button_, &QPushButton::clicked, this, guard([this] { press_state(); }));
        connect(print_, &QPushButton::clicked, this, guard([this] { press_print(); }));
        // OK and Cancel are connected without the guard: both test closed_ themselves, and
        // press_ok keeps its own count and passes over errors instead of reporting them.
        connect(ok_, &QPushButton::clicked, this, [this] { press_ok(); });
        connect(cancel_, &QPushButton::clicked, this, [this] { press_cancel(); });
        // Leaving the box stores only what the user typed, since filling it from a row leaves it
        // unmodified. Clearing the mark after the store keeps a second editingFinished from
        // writing again.
        connect(fss_, &QLineEdit::editingFinished, this, guard([this] {
                    if (main_->table().eof() || !fss_->isModified()) return;
                    store_short_name(main_->table(), text_of(fss_->text()));
                    fss_->setModified(false);
                    grid1_->refresh();
                }));
        connect(loss_, &QLineEdit::editingFinished, this, guard([this] {
                    if (main_->table().eof() || !loss_->isModified()) return;
                    store_loss(main_->table(), text_of(loss_->text()));
                    loss_->setModified(false);
                    grid1_->refresh();
                }));
        connect(mass_, &QLineEdit::editingFinished, this,
                guard([this] { commit_weight(mass_->text()); }));
        // These filters feed eventFilter: the weight at the moment its box gains the focus, and
        // double clicks on the short name or its label.
        mass_->installEventFilter(this);
        fss_->installEventFilter(this);
        fss_label_->installEventFilter(this);

        grid1_->on_row_changed = [this](std::uint32_t) { row_changed(); };
        grid1_->on_past_end = [this](bool down) { past_end(down); };
        // Enter in the name column picks the row as the OK button does, but only with no search
        // pending, on a real row, and when that row has a unit. A row whose unit is still blank is
        // not picked this way.
        grid1_->on_enter = [this](int c) {
            Table& t = main_->table();
            if (c == 0 && pending_ == pending_none && !t.eof() &&
                !xbase::trim(text(t, f5::unit)).empty()) {
                press_ok();
                return true;
            }
            return false;
        };
        // The picker's name cell: Enter stores the name, the next Enter picks.
        grid1_->enter_stays = [this](int c) { return c == 0 && picker_group_shown(); };
        // Columns 0 to 3 are the key, so a double click there picks while the OK button is on
        // show. From column 4 on, or with the button hidden, the click is left to the grid.
        grid1_->on_double_click = [this](int c) {
            if (c >= 4 || !picker_group_shown()) return false;
            press_ok();
            return true;
        };
        // The model raises the same count as the guard, so losing activation between these two
        // calls does not cancel a picker.
        model1_->on_error_guard_enter = [this] { ++asking_; };
        model1_->on_error_guard_leave = [this] { --asking_; };
        model1_->on_stored = [this](std::uint32_t, int) {
            // The cell's own rule has run on leaving it: nothing stays pending.
            pending_ = pending_none;
            row_changed();
        };
        // A click on a row's header turns its deletion mark on or off, in the states that show
        // deleted rows. recno_at gives 0 for a grid line without a record, and such a click does
        // nothing. Going to the record last makes the marked row the current one.
        connect(grid1_->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
            if (!state_shows_deleted(state_)) return;
            const std::uint32_t r = model1_->recno_at(section);
            if (!r) return;
            toggle_mark(*main_, r);
            grid1_->refresh();
            grid1_->go_to(r);
            row_changed();
        });
        return;
    }
    if (part == 1) {
        // Print panel.
        print_panel_ = new QFrame(this);
        print_panel_->setFrameShape(QFrame::StyledPanel);
        print_panel_->setGeometry(4, 166, form_width - 8, 44);
        print_label_ = label("인쇄범위", 6, 10, 60, print_panel_);
        from_ = box(70, 10, 250, print_panel_);
        from_->setReadOnly(true);
        to_ = box(326, 10, 250, print_panel_);
        to_->setReadOnly(true);
        opt_from_ = new QRadioButton(u("에서"), print_panel_);
        opt_from_->setGeometry(582, 2, 60, 20);
        opt_to_ = new QRadioButton(u("까지"), print_panel_);
        opt_to_->setGeometry(582, 22, 60, 20);
        // The end of the range is chosen first, so moving in the list changes "까지" and leaves "에서"
        // on the row the panel was opened from, until the user picks the other option.
        opt_to_->setChecked(true);
        auto* pok = push("확인", 646, 8, 58, print_panel_);
        auto* pcancel = push("취소", 706, 8, 58, print_panel_);

        connect(pok, &QPushButton::clicked, this, guard([this] { press_panel_ok(); }));
        connect(pcancel, &QPushButton::clicked, this, guard([this] { press_panel_cancel(); }));
        print_panel_->show();
        return;
    }
    // Unit-link panel.
    link_panel_ = new QFrame(this);
    link_panel_->setFrameShape(QFrame::StyledPanel);
    link_panel_->setGeometry(4, 166, form_width - 8, 192);
    label("기준재료", 6, 4, 60, link_panel_);
    search2_ = box(70, 4, 140, link_panel_);
    take_input_method(search2_);
    at2_ = push("@", 212, 2, 24, link_panel_);
    bar2_ = new QScrollBar(Qt::Vertical, link_panel_);
    bar2_->setGeometry(form_width - 28, 30, 16, 100);
    // The columns come from part 0, headers included, so both grids show the same ones.
    model2_ = new PageModel(*reference_, columns_, this);
    bind_cell_rules(*model2_, false);
    model2_->set_mark_column(false);
    grid2_ = new PageGrid(*reference_, model2_, bar2_, link_panel_);
    grid2_->setGeometry(4, 30, form_width - 32, 100);
    grid2_->verticalHeader()->setVisible(false);
    label("단위연결재료", 6, 136, 80, link_panel_);
    key1_ = box(90, 136, 300, link_panel_);
    key1_->setReadOnly(true);
    label("기준재료", 6, 162, 80, link_panel_);
    key2_ = box(90, 162, 300, link_panel_);
    key2_->setReadOnly(true);
    label("배수", 400, 162, 34, link_panel_);
    factor_ = box(436, 162, 120, link_panel_);
    auto* lok = push("확인", 590, 160, 84, link_panel_);
    auto* lcancel = push("취소", 678, 160, 84, link_panel_);

    for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
        set_column_width(grid2_, c, main_->table().field(c).width);
    connect(search2_, &QLineEdit::textEdited, this,
            [this] { pending_ = pending_reference_search; });
    connect(search2_, &QLineEdit::editingFinished, this, guard([this] {
                if (pending_ != pending_reference_search) return;
                pending_ = pending_none;
                run_search(true);
            }));
    connect(at2_, &QPushButton::clicked, this, guard([this] { run_contains(true); }));
    connect(lok, &QPushButton::clicked, this, guard([this] { press_panel_ok(); }));
    connect(lcancel, &QPushButton::clicked, this, guard([this] { press_panel_cancel(); }));
    connect(factor_, &QLineEdit::returnPressed, this, guard([this] { press_panel_ok(); }));
    grid2_->on_row_changed = [this](std::uint32_t) { reference_row_changed(); };
    // Stepping past an end of the reference list adds nothing; rows are added through the main
    // list.
    grid2_->on_past_end = [](bool) {};
    model2_->on_error_guard_enter = [this] { ++asking_; };
    model2_->on_error_guard_leave = [this] { --asking_; };
    model2_->on_stored = [this](std::uint32_t, int) {
        pending_ = pending_none;
        reference_row_changed();
    };
    // A child widget made after its parent is on screen stays hidden until it is shown explicitly.
    link_panel_->show();
}

// Looks a button up by its visible caption and gives null when none has it. The panels repeat "확인"
// and "취소", so once one is built those captions match several buttons and the first found is
// returned.
QPushButton* lbase21::button(const QString& caption) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// isVisibleTo asks whether the button would show if the dialog did, so the answer holds before the
// dialog itself has been shown.
bool lbase21::picker_group_shown() const { return group_shown_ && ok_->isVisibleTo(this); }

void lbase21::set_wait_observer(std::unique_ptr<printrunner::WaitObserver> w) {
    wait_ = std::move(w);
}

// Sets the height the state needs plus extra, the room the user had added. The minimum is changed
// first, because Qt holds a resize to the current minimum and a taller old state would stop the
// window shrinking. The width is kept once the window has been sized. A maximised window keeps its
// size.
void lbase21::fit_to_state(int extra) {
    const int h = state_height(intake_layout_ ? ListState::unit_link : state_);
    setMinimumSize(form_width, h);
    if (!isMaximized()) resize(std::max(sized_ ? width() : 0, form_width), h + extra);
    sized_ = true;
    // Called directly because the resize may bring no resize event: the size may be unchanged, or
    // the window maximised or not yet shown.
    place_controls();
}

void lbase21::place_controls() {
    // A resize can arrive before build has made the grid.
    if (!grid1_) return;
    // The designed layout at the state's height; the room beyond it goes to
    // the lists, and the controls under them move down with them.
    const int base = state_height(intake_layout_ ? ListState::unit_link : state_);
    const int dh = std::max(0, height() - base);
    const int dw = std::max(0, width() - form_width);
    if (intake_layout_) {
        // The spare height is shared by halves and the lower list takes the odd pixel: with dh =
        // 11 the lists are 155 and 156 high, together the designed 300 plus 11.
        const int upper = 150 + dh / 2, lower = 150 + dh - dh / 2;
        grid1_->setGeometry(4, 28, form_width - 24 + dw, upper);
        bar1_->setGeometry(form_width - 20 + dw, 28, 16, upper);
        link_panel_->setGeometry(0, 182 + dh / 2, form_width + dw, height() - 182 - dh / 2);
        grid2_->setGeometry(4, 24, form_width - 24 + dw, lower);
        bar2_->setGeometry(form_width - 20 + dw, 24, 16, lower);
        return;
    }
    grid1_->setGeometry(4, 28, form_width - 24 + dw, 106 + dh);
    bar1_->setGeometry(form_width - 20 + dw, 28, 16, 106 + dh);
    // The button row moves down by what the grid gained. The left buttons keep their x, while OK
    // and Cancel follow the right edge: in a window 880 wide dw is 100 and OK stands at 720.
    const int y = 137 + dh;
    for (QPushButton* b : {delete_, recall_, copy_, add_, state_button_, print_})
        b->move(b->x(), y);
    ok_->move(620 + dw, y);
    cancel_->move(698 + dw, y);
    if (print_panel_) print_panel_->setGeometry(4, 166 + dh, form_width - 8 + dw, 44);
    if (link_panel_) {
        link_panel_->setGeometry(4, 166 + dh, form_width - 8 + dw, 192);
        grid2_->setGeometry(4, 30, form_width - 32 + dw, 100);
        bar2_->setGeometry(form_width - 28 + dw, 30, 16, 100);
    }
}

void lbase21::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    place_controls();
}

void lbase21::set_state(ListState s) {
    // A panel has to exist before fit_to_state runs, since that places it, and before its
    // visibility is set below.
    if (s == ListState::print_range && !print_panel_) build(1);
    if (s == ListState::unit_link && !link_panel_) build(2);
    // The state's height, and whatever room the user gave the list beyond it.
    const int extra = sized_ ? std::max(0, height() - state_height(state_)) : 0;
    // The extra room was measured against the old state just above, so state_ may change only now.
    // With an old height of 170 in a window of 250, the new state gets its own height plus 80.
    state_ = s;
    fit_to_state(extra);
    // Hiding deleted rows is a global setting of the xbase layer, so what was in force before is
    // read first. The lists are refreshed below only if it really changes.
    const bool deleted_before = !xbase::deleted_hidden();
    xbase::set_deleted_hidden(!state_shows_deleted(s));
    model1_->set_cyan(state_cyan(s));
    model1_->set_mark_column(state_shows_deleted(s));
    grid1_->verticalHeader()->setVisible(state_shows_deleted(s));

    const bool list = s == ListState::list;
    delete_->setVisible(list);
    recall_->setVisible(list);
    copy_->setVisible(s != ListState::print_range);
    add_->setVisible(s != ListState::print_range);
    state_button_->setVisible(s != ListState::print_range);
    state_button_->setText(u(list ? "단위연결" : "자료편집"));
    // Shown in the picker's list state too, where it does nothing.
    print_->setVisible(list || s == ListState::print_range);
    ok_->setVisible(group_shown_ && (list || s == ListState::pick));
    cancel_->setVisible(group_shown_ && (list || s == ListState::pick));
    if (print_panel_) print_panel_->setVisible(s == ListState::print_range);
    if (link_panel_) link_panel_->setVisible(s == ListState::unit_link);
    if (deleted_before != state_shows_deleted(s)) {
        grid1_->refresh();
        if (grid2_) grid2_->refresh();
    }
    // The weight box depends on the state as well as on the row, so the boxes are brought up to
    // date at every change of state.
    update_row_boxes();
}

// Seeks the typed text in the main or the reference list and makes the row found current. Leading
// blanks go first, so " @rice" is still seen as a contains search, with "rice" left in the box.
// Giving the grid the focus lets the user carry on from the row with the keyboard.
void lbase21::run_search(bool reference) {
    FoodList& list = reference ? *reference_ : *main_;
    QLineEdit* box = reference ? search2_ : search1_;
    PageGrid* grid = reference ? grid2_ : grid1_;
    std::string text(xbase::ltrim(text_of(box->text())));
    box->setText(platform::to_qstring(text));
    if (text.starts_with('@')) {
        box->setText(platform::to_qstring(text.substr(1)));
        run_contains(reference);
        return;
    }
    core::g().menue.clear();
    list.near_seek(text);
    Table& t = list.table();
    // A text that sorts after every name leaves the table at its end, and the last row is shown
    // instead.
    grid->go_to(t.eof() ? list.last_row() : t.recno(), true);
    grid->setFocus();
    if (reference)
        reference_row_changed();
    else
        row_changed();
}

// Narrows the list to the text in the box, without its '@', and stands on the first row. The '@'
// button comes straight here, so the sign may still be in front.
void lbase21::run_contains(bool reference) {
    FoodList& list = reference ? *reference_ : *main_;
    QLineEdit* box = reference ? search2_ : search1_;
    PageGrid* grid = reference ? grid2_ : grid1_;
    std::string text = text_of(box->text());
    if (text.starts_with('@')) {
        text.erase(0, 1);
        box->setText(platform::to_qstring(text));
    }
    list.contains(text);
    grid->go_to(list.first_row(), true);
    grid->setFocus();
    if (reference)
        reference_row_changed();
    else
        row_changed();
}

// Fills the detail boxes from the current record and empties them at the end of the table. The
// text boxes are marked unmodified, or leaving one later would write the shown text back to the
// row. The weight and its labels appear only where shows_weight allows it, and not beside an open
// panel.
void lbase21::update_row_boxes() {
    // Intake rows have none of the detail boxes' fields.
    if (mode_ == Lbase21Mode::intake) return;
    Table& t = main_->table();
    const bool row = !t.eof();
    const bool link = state_ == ListState::unit_link;
    const bool print = state_ == ListState::print_range;
    basis_->setText(row ? q(basis_label(t)) : QString());
    fss_->setText(row ? q(text(t, f5::fss)) : QString());
    fss_->setModified(false);
    loss_->setText(row ? q(xbase::trim(t.str(column(f5::loss)))) : QString());
    loss_->setModified(false);
    mass_->setText(row ? q(xbase::trim(t.str(column(f5::mass)))) : QString());
    const bool weight = row && shows_weight(t) && !link && !print;
    mass_->setVisible(weight);
    weight_label_->setVisible(weight);
    kg_label_->setVisible(weight);
}

// Brings everything that follows the main list's row up to date. The record number is kept and
// gone back to after the calls that are handed the table, so the table and the grid stay on one
// row whatever those calls did.
void lbase21::row_changed() {
    Table& t = main_->table();
    if (mode_ == Lbase21Mode::intake) {
        // The row's name stands in the search box, ready to search from.
        search1_->setText(t.eof() ? QString() : q(xbase::trim(t.str(0))));
        // The box now holds the row's name and no longer the user's text, so a search not yet run
        // is dropped.
        pending_ = pending_none;
        return;
    }
    if (!t.eof()) {
        const std::uint32_t at = t.recno();
        ensure_short_name(t);
        t.go(at);
        if (state_ == ListState::unit_link) {
            key1_->setText(q(key_text(t)));
            search2_->setText(q(xbase::trim(text(t, f5::foodstuffs))));
            // Without a current reference row there is nothing to work a factor from, and the box
            // is left empty.
            const std::uint32_t ref = grid2_->current();
            factor_->setText(ref ? q(proposed_factor(t, at, ref)) : QString());
        } else if (state_ == ListState::print_range) {
            // The checked option says which end of the range follows the list. The box gets the
            // readable key text, while the key itself goes to tdir(4) for the start or tdir(5) for
            // the end, where press_print reads them.
            if (opt_from_->isChecked()) {
                from_->setText(q(key_text(t)));
                core::g().tdir(4) = key_of(t);
            } else {
                to_->setText(q(key_text(t)));
                core::g().tdir(5) = key_of(t);
            }
        }
        t.go(at);
    }
    update_row_boxes();
}

// Shows the reference row's key and proposes a factor for the pair. Moving in either list writes
// the proposal again, so a factor typed by hand lasts only until the next move.
void lbase21::reference_row_changed() {
    if (mode_ == Lbase21Mode::intake) return;
    Table& r = reference_->table();
    if (r.eof()) {
        key2_->clear();
        return;
    }
    key2_->setText(q(key_text(r)));
    Table& t = main_->table();
    if (!t.eof()) {
        const std::uint32_t at = t.recno();
        factor_->setText(q(proposed_factor(t, at, r.recno())));
        t.go(at);
    }
}

void lbase21::rederive_short_name() {
    if (main_->table().eof()) return;
    // The namespace is needed: inside the class the bare name would find this method and not the
    // free function.
    basedata::rederive_short_name(main_->table());
    grid1_->refresh();
    update_row_boxes();
}

void lbase21::commit_weight(const QString& typed) {
    Table& t = main_->table();
    if (t.eof()) return;
    const double w = xbase::parse_val(text_of(typed));
    // editingFinished can come twice, on Enter and on leaving the box. Both tests must hold to
    // skip the work: the typed value is the one last entered, and the row still holds it. Entering
    // at 100 and typing 120 changes the weight; once the row holds 120, the second signal returns
    // here.
    if (w == weight_entered_ && w == value(t, f5::mass)) return;
    const std::uint32_t at = t.recno();
    change_weight(t, at, w);
    t.go(at);
    weight_entered_ = w;
    grid1_->refresh();
    update_row_boxes();
}

// Turns the dialog into two full lists, one above the other. The link panel is reused as a holder
// for the lower list, so it is built if need be.
void lbase21::layout_intake() {
    if (!link_panel_) build(2);
    // The designed height, at which both lists show one above the other.
    intake_layout_ = true;
    // intake_layout_ has to be set by now, as it selects both the height and the branch of
    // place_controls.
    fit_to_state(0);
    xbase::set_deleted_hidden(true);
    model1_->set_cyan(false);
    model1_->set_mark_column(false);
    // Replaces the rules bound in build with ones that leave the short names out.
    bind_cell_rules(*model1_, true, false);
    bind_cell_rules(*model2_, false, false);
    grid1_->verticalHeader()->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             delete_, recall_, copy_, add_, state_button_, print_, ok_, cancel_, at1_, basis_,
             fss_label_, fss_, loss_label_, loss_, percent_label_, weight_label_, mass_, kg_label_})
        w->hide();
    search_label_->setText(u("항목명"));
    search_label_->setGeometry(4, 4, 50, 22);
    search1_->setGeometry(56, 4, 160, 22);

    // The reference list without the unit link's boxes, buttons and frame.
    link_panel_->setFrameShape(QFrame::NoFrame);
    // Hides what the unit link put in the panel, apart from the list and its scroll bar. The label
    // for choosing a table is made after this loop, so it is not hidden with the rest.
    for (QObject* o : link_panel_->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != grid2_ && w != bar2_) w->hide();
    applied_label_ = new QLabel(u("적용영양선택"), link_panel_);
    applied_label_->setGeometry(4, 2, 160, 20);
    applied_label_->setToolTip(u("두 번 누르면 다른 적용영양 테이블을 엽니다."));
    applied_label_->installEventFilter(this);
    applied_label_->show();
    place_controls();
    // A source of values only: its rows are copied, not edited.
    grid2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click or a right click on the first six columns (0 to 5) copies the reference row
    // into the current main row; on column 6 and beyond nothing is copied.
    grid2_->on_double_click = [this](int c) {
        if (c < 6) press_replacedata();
        return true;
    };
    grid2_->on_right_click = [this](int c) {
        if (c < 6) press_replacedata();
    };
    link_panel_->show();
    // Set directly and not through set_state, which would show the editing buttons again.
    state_ = ListState::list;
    grid1_->refresh();
    grid2_->refresh();
}

// Called from the grid's hooks and not through a guarded signal, so it counts and reports for
// itself.
void lbase21::press_replacedata() {
    if (closed_ || mode_ != Lbase21Mode::intake) return;
    ++asking_;
    try {
        replace_current_row();
    } catch (const std::exception& e) {
        report(e);
    }
    --asking_;
}

// Copies the reference row's values into the main row. Each grid's current() is 0 when it has no
// row, and then nothing is done. Both tables are moved to the grids' rows first, because
// replacedata works on the current records.
void lbase21::replace_current_row() {
    const std::uint32_t target = grid1_->current();
    const std::uint32_t source = grid2_->current();
    if (!target || !source) return;
    Table& t = main_->table();
    Table& r = reference_->table();
    t.go(target);
    r.go(source);
    try {
        replacedata(t, r);
    } catch (...) {
        // Even after a failure the table goes back to the target and the grid shows what was
        // written so far; the error then travels on to press_replacedata, which reports it.
        t.go(target);
        grid1_->refresh();
        throw;
    }
    t.go(target);
    grid1_->refresh();
    grid1_->go_to(target);
    // With the standard "dbf" both lists are cursors on one table.
    grid2_->refresh();
    grid2_->go_to(source);
    row_changed();
}

void lbase21::choose_applied_table() {
    if (mode_ != Lbase21Mode::intake) return;
    const std::string chosen =
        platform::dialogs().open_file({u("적용영양선택").toStdString(),
                                       "dbf",
                                       "DataBase",
                                       platform::host_path(core::g().tdir(1)).string(),
                                       {}});
    if (chosen.empty()) return;
    auto& areas = xbase::WorkAreas::global();
    // Path and order are noted now, because opening another table may close this cursor and leave
    // nothing to ask.
    const std::filesystem::path before = reference_->table().path();
    const bool before_tagged = xbase::ascii_iequals(reference_->table().order(), intake_tag);
    // The filter belongs to the cursor that is about to close.
    reference_->clear_filter();
    try {
        Table& t = open_applied_table(chosen);
        // The list is told the intake tag only if the opened table is really in that order;
        // otherwise it gets an empty name.
        reference_->rebind(t, xbase::ascii_iequals(t.order(), intake_tag) ? std::string(intake_tag)
                                                                          : std::string());
    } catch (...) {
        // The list keeps the table it showed (opened again when it was let go).
        if (!areas.used(reference_alias)) {
            // Opens the earlier table again under the same alias and, where it had one, with its
            // intake tag.
            Table& back =
                areas.use(before.parent_path(), before.filename().string(), reference_alias,
                          xbase::OpenMode::shared, before_tagged ? intake_tag : std::string_view{});
            // A table without the tag gets a temporary order on the name instead.
            if (!before_tagged) back.set_temporary_order("foodstuffs");
        }
        // The list has to be bound again in either case, since its table may be a new object, and
        // its filter was cleared above. The error is then passed on, so the user still sees why
        // the choice failed.
        reference_->rebind(areas.get(reference_alias),
                           before_tagged ? std::string(intake_tag) : std::string());
        grid2_->go_to(reference_->first_row(), true);
        throw;
    }
    grid2_->go_to(reference_->first_row(), true);
    grid2_->refresh();
}

void lbase21::press_delete() {
    delete_row(*main_);
    grid1_->follow();
    row_changed();
}

void lbase21::press_recall() {
    recall_row(*main_);
    grid1_->follow();
    row_changed();
}

// copy_row needs a second table as a store. One already open under its name is used and left open;
// otherwise the file is opened for this call, and own closes it on return. Folder and file are
// looked up without regard to case. A result of 0 means no row was made, and the grid stays where
// it is.
void lbase21::press_copy() {
    Table* store = xbase::WorkAreas::global().find(copy_store_name);
    std::unique_ptr<Table> own;
    if (!store) {
        const auto tempx = xbase::find_nocase(platform::program_folder(), "tempx");
        own = Table::open(xbase::find_nocase(tempx, "sfdbf53.dbf"));
        store = own.get();
    }
    const std::uint32_t made = copy_row(*main_, *store);
    grid1_->refresh();
    if (made) grid1_->go_to(made);
    row_changed();
}

void lbase21::press_add() {
    const std::uint32_t made = add_row(*main_);
    grid1_->go_to(made, true);
    grid1_->setFocus();
    row_changed();
}

void lbase21::past_end(bool down) {
    // Stepping past either end of the list adds a row to type into, as "추가"
    // does: a blank row already there is taken rather than another appended.
    (void)down;
    // The intake editor adds no rows: the head-count screen adds categories.
    if (state_ == ListState::print_range || mode_ == Lbase21Mode::intake) return;
    press_add();
}

// Switches between the list and the unit link; from the picker's first state it goes to the list.
// group_shown_ is set before set_state, which reads it to show or hide OK and Cancel.
void lbase21::press_state() {
    if (state_ == ListState::list) {
        group_shown_ = false;
        set_state(ListState::unit_link);
        Table& t = main_->table();
        if (!t.eof()) {
            // The reference list starts at the key nearest the main row's own, or on its last row
            // when the key sorts after all the others. Both row handlers then run: the first fills
            // the main row's key and search text, the second the reference key and the factor.
            reference_->near_seek(key_of(t));
            Table& r = reference_->table();
            grid2_->go_to(r.eof() ? reference_->last_row() : r.recno(), true);
        }
        row_changed();
        reference_row_changed();
    } else if (state_ == ListState::unit_link || state_ == ListState::pick) {
        group_shown_ = true;
        set_state(ListState::list);
        row_changed();
    }
}

// Works in two presses: from the list it opens the range panel with both ends on the current row,
// and in that panel it prints. The panel's OK comes here for the second step.
void lbase21::press_print() {
    if (mode_ != Lbase21Mode::editor) return;
    if (state_ == ListState::list) {
        Table& t = main_->table();
        set_state(ListState::print_range);
        if (!t.eof()) {
            const std::string key = key_of(t);
            core::g().tdir(4) = key;
            core::g().tdir(5) = key;
            from_->setText(q(key_text(t)));
            to_->setText(q(key_text(t)));
        }
        return;
    }
    if (state_ != ListState::print_range) return;
    auto& gl = core::g();
    std::string from = gl.tdir(4), to = gl.tdir(5);
    // Decided before printing, because lprint is handed both keys and they are written back
    // afterwards. Padding to the key's length compares them at equal width. With "B" as the start
    // and "A" as the end, swapped is true and the two boxes exchange their texts.
    const bool swapped = xbase::pad_bytes(from, key_length) > xbase::pad_bytes(to, key_length);
    // Made at the first print unless set_wait_observer has supplied one, and kept for later
    // prints.
    if (!wait_) wait_ = printrunner::make_wait_window();
    lprint(*main_, from, to, gl.ldata(1), *wait_);
    gl.tdir(4) = from;
    gl.tdir(5) = to;
    if (swapped) {
        const QString a = from_->text();
        from_->setText(to_->text());
        to_->setText(a);
    }
}

// Serves the OK of both panels. For the unit link it needs a row in each list and does nothing
// without them; afterwards it goes back to the row that was linked, so the grid and the boxes show
// its new values.
void lbase21::press_panel_ok() {
    if (state_ == ListState::print_range) {
        press_print();
    } else if (state_ == ListState::unit_link) {
        Table& t = main_->table();
        const std::uint32_t target = grid1_->current();
        const std::uint32_t ref = grid2_->current();
        if (!target || !ref) return;
        unit_link(t, target, ref, factor_value(text_of(factor_->text())));
        t.go(target);
        grid1_->refresh();
        grid1_->go_to(target);
        row_changed();
    }
}

void lbase21::press_panel_cancel() {
    if (state_ == ListState::unit_link || state_ == ListState::print_range) {
        group_shown_ = true;
        set_state(ListState::list);
        row_changed();
    }
}

void lbase21::press_ok() {
    if (closed_) return;
    auto& gl = core::g();
    bool stay = false;
    // What is being typed into a cell is the row's before it is picked.
    for (PageGrid* g : {grid1_, grid2_})
        if (editing(g)) g->setFocus();
    ++asking_;
    try {
        Table& t = main_->table();
        // A row with a blank name is not accepted: the screen stays open with the cursor in the
        // name column. This way out skips the common end of the method, so the count is lowered
        // here.
        if ((mode_ == Lbase21Mode::adder || mode_ == Lbase21Mode::picker) && refuse_blank_name(t)) {
            --asking_;
            grid1_->go_to(t.recno());
            grid1_->setCurrentIndex(grid1_->model()->index(grid1_->currentIndex().row(), 0));
            grid1_->setFocus();
            return;
        }
        if (mode_ == Lbase21Mode::adder) {
            // The adder hands the row to the price survey, if there is one, and stays open with
            // the focus in the search box for the next item. A picker leaves its value in tdir(5)
            // and closes.
            stay = true;
            if (PriceSurveyPort* survey = price_survey(); survey && !t.eof()) {
                const std::uint32_t at = t.recno();
                adder_ok(t, *survey);
                t.go(at);
            }
        } else if (mode_ == Lbase21Mode::picker && !t.eof()) {
            gl.tdir(5) = picked_value(t);
        }
    } catch (...) {
        // Errors raised by the OK are passed over.
    }
    --asking_;
    if (stay) {
        grid1_->refresh();
        search1_->setFocus();
        return;
    }
    close_screen();
}

void lbase21::close_screen() {
    // closing_ must be set before close(): closeEvent refuses a picker's or adder's close without
    // it, and the loss of activation that closing brings would otherwise count as a cancel.
    closing_ = true;
    close();
}

void lbase21::press_cancel() {
    if (closed_) return;
    auto& gl = core::g();
    // The result is overwritten with tdir(4), so nothing picked or typed here reaches the caller
    // through tdir(5).
    gl.tdir(5) = gl.tdir(4);
    closing_ = true;
    close();
}

void lbase21::cancel_on_focus_loss() {
    // Runs a little after the window lost activation, so everything is tested again: by now it may
    // be closing, showing a message, or active once more.
    if (closing_ || closed_ || asking_ > 0 || isActiveWindow()) return;
    press_cancel();
}

// Both branches end in close(), so closeEvent runs and the tables are released.
void lbase21::reject() {
    // Esc: the picker and the adder cancel; the editor closes.
    if (mode_ == Lbase21Mode::editor || mode_ == Lbase21Mode::intake) {
        closing_ = true;
        close();
    } else {
        press_cancel();
    }
}

bool lbase21::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate && mode_ == Lbase21Mode::picker && !closing_ &&
        asking_ == 0) {
        // Put off to the next turn of the event loop, when it is settled which window became
        // active.
        QTimer::singleShot(0, this, [self = QPointer<lbase21>(this)] {
            if (self) self->cancel_on_focus_loss();
        });
    }
    return QDialog::event(e);
}

// A double click on the short name or its label derives the name afresh, and one on the intake
// label opens another reference table. Both are swallowed, so the text box does not also select a
// word. The weight box's focus event is only noted here and passes on, otherwise the box would
// miss it.
bool lbase21::eventFilter(QObject* watched, QEvent* e) {
    if (closed_) return QDialog::eventFilter(watched, e);
    if ((watched == fss_ || watched == fss_label_) && e->type() == QEvent::MouseButtonDblClick) {
        rederive_short_name();
        return true;
    }
    if (watched == applied_label_ && e->type() == QEvent::MouseButtonDblClick) {
        ++asking_;
        try {
            choose_applied_table();
        } catch (const std::exception& x) {
            report(x);
        }
        --asking_;
        return true;
    }
    if (watched == mass_ && e->type() == QEvent::FocusIn) {
        Table& t = main_->table();
        weight_entered_ = t.eof() ? 0 : value(t, f5::mass);
    }
    return QDialog::eventFilter(watched, e);
}

void lbase21::closeEvent(QCloseEvent* e) {
    const bool close_box = mode_ == Lbase21Mode::editor || mode_ == Lbase21Mode::intake;
    // In a picker or an adder only the dialog's own ways of closing set closing_; a close asked
    // for from outside, such as by the window system, is ignored.
    if (!closing_ && !close_box) {
        e->ignore();
        return;
    }
    finish_close();
    // Not QDialog's closing, which asks reject() again and keeps the
    // window shown when reject() closes it itself.
    e->accept();
}

// Releases everything once, whichever of closeEvent and the destructor comes first. closed_ is set
// at the start, so a handler called during the teardown returns without touching the tables.
void lbase21::finish_close() {
    if (closed_) return;
    closed_ = true;
    try {
        datastore::store_window_position(lbase21_form, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    // The order matters: the grids and models refer to the lists, and the lists to the tables, so
    // each is let go before what it stands on.
    if (grid1_) grid1_->detach();
    if (grid2_) grid2_->detach();
    main_.reset();
    reference_.reset();
    close_lbase21_tables();
    core::g().menue.clear();
    // The list may have been showing deleted rows; the global setting goes back to hiding them for
    // the other screens.
    xbase::set_deleted_hidden(true);
    core::olist_mark(lbase21_code, 0);
    core::forget_open_screen(lbase21_code);
}

lbase21* open_lbase21(const std::string& caption) {
    const Lbase21Mode mode = lbase21_mode(caption);
    // A caption that names no mode returns before anything is closed, so an open window stays as
    // it is.
    if (mode == Lbase21Mode::none) return nullptr;
    // The old window must be closed before the new one is built, as both use the same table
    // aliases: closing it later would close the new window's tables.
    if (current_lbase21()) g_open->close_screen();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new lbase21(caption, parent);
    g_open = form;
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// A window that has closed but is not yet deleted counts as none, because its lists and tables are
// already gone.
lbase21* current_lbase21() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace basedata::ui
