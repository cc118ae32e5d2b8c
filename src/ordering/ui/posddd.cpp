/*
 * Drives one postal::Picker from the window's widgets. Each command changes picker_ through a
 * postal function and then redraws the lists, the found rows and the two code boxes from it, so
 * picker_ holds the choice and the widgets only mirror it. While code fills widgets, filling_
 * keeps the resulting signals from being taken for user choices. The constructor opens the tables
 * and fills everything, and finish() is the common way out for OK, Cancel and a close from
 * outside; finished_ stops commands that arrive after it. The destructor closes the tables only if
 * finish() has not done so.
 */
#include "ordering/ui/posddd.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/form_close.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace ordering::ui {

using postal::List;

// The search list: one row per address of the found rows, read from the
// flattened table only for the rows in view.
class AddressModel : public QAbstractListModel {
public:
    explicit AddressModel(QObject* parent) : QAbstractListModel(parent) {}
    // The record numbers are copied, so a later change to the caller's vector does not reach the
    // view until the next reset.
    void set_rows(const std::vector<std::uint32_t>& rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows_.size()))
            return {};
        // The table is looked up on each call because finish() closes the tables while the view
        // still exists; without it a row is blank. Drawing moves the record pointer of this shared
        // table, so other code must position it before reading.
        xbase::Table* flat = xbase::WorkAreas::global().find(postal::addresses);
        if (flat == nullptr) return {};
        flat->go(rows_[index.row()]);
        return platform::to_qstring(xbase::rtrim(flat->str("adress")));
    }
    // Record 0 stands for no row, as for an index outside the list.
    std::uint32_t recno(int row) const {
        return row >= 0 && row < int(rows_.size()) ? rows_[row] : 0;
    }
    int row_of(std::uint32_t recno) const {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i] == recno) return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<std::uint32_t> rows_;
};

namespace {

// Turns null by itself when the window is deleted, which WA_DeleteOnClose does some time after
// close().
QPointer<posddd> g_open;

constexpr const char* form_name = "posddd";
constexpr int kWidth = 430, kHeight = 400;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return q(xbase::K(utf8)); }

// The position in this list is the button index that press_consonant() gets, so its bound of 14
// and the loop in the constructor must match the length.
const char* const kConsonants[] = {"가", "나", "다", "라", "마", "바", "사",
                                   "아", "자", "차", "카", "타", "파", "하"};

QPushButton* button(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    // Push buttons in a QDialog are auto-default, so Enter in the search box would press one as
    // well as run the search.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

posddd::posddd(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // No close box: the picker closes by its buttons (and Esc).
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowStaysOnTopHint);
    setWindowTitle(qk("우편번호,DDD 편집"));
    setFixedSize(kWidth, kHeight);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);
    // One group makes the four markers exclusive. Marker i belongs to List value i + 1: 0 to 2 are
    // the combo boxes and 3 is the quick search.
    auto* markers = new QButtonGroup(this);
    auto marker = [&](int i) {
        auto* m = new QRadioButton(this);
        m->setFocusPolicy(Qt::NoFocus);
        markers->addButton(m);
        markers_[i] = m;
        return m;
    };

    // Regions, districts, localities, each behind its marker.
    auto* lists = new QHBoxLayout;
    lists->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        lists->addWidget(marker(i));
        auto* c = new QComboBox(this);
        c->setMaxVisibleItems(20);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(6);
        c->installEventFilter(this);
        lists_[i] = c;
        lists->addWidget(c, 1);
        if (i < 2) lists->addSpacing(6);
        const List l = static_cast<List>(i + 1);
        // The activated signal comes only from the user, so setCurrentIndex() in fill() does not
        // call choose().
        connect(c, &QComboBox::activated, this, [this, l](int index) { choose(l, index); });
    }
    v->addLayout(lists);

    auto* codes = new QHBoxLayout;
    codes->addWidget(new QLabel(qk("우편번호"), this));
    posnum_ = new QLineEdit(this);
    posnum_->setReadOnly(true);
    posnum_->setFocusPolicy(Qt::NoFocus);
    posnum_->setFixedWidth(90);
    codes->addWidget(posnum_);
    codes->addSpacing(12);
    codes->addWidget(new QLabel("DDD", this));
    ddd_ = new QLineEdit(this);
    ddd_->setReadOnly(true);
    ddd_->setFocusPolicy(Qt::NoFocus);
    ddd_->setFixedWidth(60);
    codes->addWidget(ddd_);
    codes->addStretch(1);
    v->addLayout(codes);

    auto* keys = new QHBoxLayout;
    keys->setSpacing(1);
    for (int i = 0; i < 14; ++i) {
        auto* b = button(this, qk(kConsonants[i]));
        b->setFixedWidth(28);
        b->setFocusPolicy(Qt::NoFocus);
        keys->addWidget(b);
        consonants_.push_back(b);
        connect(b, &QPushButton::clicked, this, [this, i] { press_consonant(i); });
    }
    keys->addStretch(1);
    v->addLayout(keys);

    auto* find = new QHBoxLayout;
    find->addWidget(marker(3));
    find->addWidget(new QLabel(qk("간략찾기 @"), this));
    search_box_ = new QLineEdit(this);
    search_box_->installEventFilter(this);
    find->addWidget(search_box_, 1);
    v->addLayout(find);

    search_list_ = new QListView(this);
    model_ = new AddressModel(this);
    search_list_->setModel(model_);
    search_list_->setUniformItemSizes(true);
    search_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    search_list_->setSelectionMode(QAbstractItemView::SingleSelection);
    search_list_->installEventFilter(this);
    v->addWidget(search_list_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    ok_ = button(this, qk("확인"));
    cancel_ = button(this, qk("취소"));
    bottom->addWidget(ok_);
    bottom->addWidget(cancel_);
    v->addLayout(bottom);

    // Enter on a focused button presses it, as Space does.
    ok_->installEventFilter(this);
    cancel_->installEventFilter(this);
    connect(ok_, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(search_box_, &QLineEdit::returnPressed, this, [this] {
        // The search has to run first, as the test below reads its result. The focus then leaves
        // the box and leave_search() is called again, but the cleared modified flag makes that
        // call return at once.
        leave_search();
        if (!picker_.found.empty())
            search_list_->setFocus();
        else
            lists_[2]->setFocus();
    });
    connect(search_list_, &QListView::doubleClicked, this, [this] { ok(); });
    connect(search_list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) {
                if (filling_ || !now.isValid()) return;
                postal::choose_search_row(picker_, model_->recno(now.row()));
                show_codes();
            });
    setTabOrder(search_box_, search_list_);
    setTabOrder(search_list_, lists_[0]);
    setTabOrder(lists_[0], lists_[1]);
    setTabOrder(lists_[1], lists_[2]);
    setTabOrder(lists_[2], ok_);
    setTabOrder(ok_, cancel_);

    tables_open_ = true;
    try {
        picker_ = postal::open_picker();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the tables are closed here. An
        // error from closing is dropped so that the first one is the one rethrown.
        try {
            postal::close_tables();
        } catch (const std::exception&) {
        }
        tables_open_ = false;
        throw;
    }
    if (picker_.lookup) {
        ok_->hide();
        cancel_->setText(qk("종료"));
    }
    fill_all();
    markers_[static_cast<int>(picker_.active) - 1]->setChecked(true);
    const auto stored = datastore::window_position(form_name);
    core::place_form(this, stored ? std::optional<QPoint>(QPoint(stored->left, stored->top))
                                  : std::nullopt);
}

posddd::~posddd() {
    if (g_open == this) g_open = nullptr;
    if (tables_open_) {
        // Reached with tables_open_ still set only when the window is destroyed without finish().
        // A destructor must not let an exception out, so the error is dropped.
        try {
            postal::close_tables();
        } catch (const std::exception&) {
        }
    }
}

QComboBox* posddd::list(List l) const {
    const int i = static_cast<int>(l) - 1;
    return i >= 0 && i < 3 ? lists_[i] : nullptr;
}

void posddd::fill(List l) {
    // Works for the three combo lists only; List::search would give index 3, past the end of
    // lists_.
    const int i = static_cast<int>(l) - 1;
    entries_.resize(3);
    entries_[i] = postal::entries(picker_, l);
    const std::string& chosen =
        l == List::regions ? picker_.region
                           : (l == List::districts ? picker_.district : picker_.locality);
    // The old value is put back at the end instead of false, so a caller that is itself filling
    // stays muted.
    const bool was = filling_;
    filling_ = true;
    QComboBox* c = lists_[i];
    c->clear();
    // Stays -1 when the picker's id is not among the entries, which leaves the box with nothing
    // selected.
    int at = -1;
    for (std::size_t k = 0; k < entries_[i].size(); ++k) {
        c->addItem(q(xbase::rtrim(entries_[i][k].name)));
        if (entries_[i][k].id == chosen) at = static_cast<int>(k);
    }
    c->setCurrentIndex(at);
    filling_ = was;
}

void posddd::fill_all() {
    for (List l : {List::regions, List::districts, List::localities}) fill(l);
    filling_ = true;
    model_->set_rows(picker_.found);
    // The current row is set under filling_, so the selection handler does not choose the row a
    // second time. A search_row that is not among the found rows leaves no current row.
    const int row = model_->row_of(picker_.search_row);
    if (row >= 0) {
        const QModelIndex at = model_->index(row);
        search_list_->setCurrentIndex(at);
        search_list_->scrollTo(at, QAbstractItemView::PositionAtTop);
    }
    filling_ = false;
    show_codes();
}

void posddd::show_codes() {
    posnum_->setText(q(xbase::rtrim(picker_.posnum)));
    ddd_->setText(q(xbase::rtrim(picker_.ddd)));
}

void posddd::activate(List l) {
    picker_.active = l;
    markers_[static_cast<int>(l) - 1]->setChecked(true);
}

void posddd::choose(List l, int index) {
    if (filling_ || finished_) return;
    const int i = static_cast<int>(l) - 1;
    // An index of -1, as an empty or unselected box reports, is turned away here; the FocusIn
    // branch of eventFilter() relies on that.
    if (i < 0 || i >= 3 || index < 0 || index >= int(entries_.at(i).size())) return;
    const std::string id = entries_[i][index].id;
    try {
        activate(l);
        // Only the lists below the chosen level are filled again: a region renews districts and
        // localities, a district renews localities, and a locality changes just the codes.
        switch (l) {
            case List::regions:
                postal::choose_region(picker_, id);
                fill(List::districts);
                fill(List::localities);
                break;
            case List::districts:
                postal::choose_district(picker_, id);
                fill(List::localities);
                break;
            case List::localities: postal::choose_locality(picker_, id); break;
            case List::search: break;
        }
        show_codes();
    } catch (const std::exception& e) {
        core::report_screen_error(e, "posddd.choose");
    }
}

void posddd::press_consonant(int i) {
    if (finished_ || i < 0 || i >= 14) return;
    try {
        // On false nothing is redrawn. On true every list and the found rows are drawn again from
        // the picker.
        if (!postal::consonant(picker_, xbase::K(kConsonants[i]))) return;
        fill_all();
    } catch (const std::exception& e) {
        core::report_screen_error(e, "posddd.consonant");
    }
}

void posddd::leave_search() {
    // Leaving the box, Enter and OK all come here; the modified flag makes each typed text run one
    // search.
    if (finished_ || !search_box_->isModified()) return;
    // Cleared before the search, because the focus changes that follow can call this method again.
    search_box_->setModified(false);
    try {
        const bool any = postal::quick_search(picker_, platform::from_qstring(search_box_->text()));
        filling_ = true;
        model_->set_rows(picker_.found);
        if (any) search_list_->setCurrentIndex(model_->index(0));
        filling_ = false;
        // Sets the marker to whatever list quick_search() left active in the picker.
        activate(picker_.active);
        show_codes();
        // Giving the locality list the focus also makes it active and chooses its shown entry,
        // through eventFilter().
        if (!any) lists_[2]->setFocus();
    } catch (const std::exception& e) {
        core::report_screen_error(e, "posddd.search");
    }
}

void posddd::ok() {
    if (finished_) return;
    // The search typed last counts, whether or not the box was left.
    if (search_box_->hasFocus()) leave_search();
    finish(true);
}

void posddd::cancel() { finish(false); }

void posddd::finish(bool write) {
    if (finished_) return;
    // Set before anything else, so the closeEvent() caused by close() below and late focus events
    // do not start the work again. Each step has its own try: if confirm() fails, the error is
    // reported, and the position is still handed over, the tables closed and the window closed.
    finished_ = true;
    try {
        if (write) postal::confirm(picker_);
    } catch (const std::exception& e) {
        core::report_screen_error(e, "posddd.ok");
    }
    try {
        postal::closing(x(), y());
    } catch (const std::exception& e) {
        core::report_screen_error(e, "posddd.closing");
    }
    try {
        // Cleared before the call, so the destructor does not close the tables again if this
        // throws.
        tables_open_ = false;
        postal::close_tables();
    } catch (const std::exception& e) {
        core::report_screen_error(e, "posddd.closing");
    }
    close();
}

void posddd::closeEvent(QCloseEvent* e) {
    // A close from outside (the program ending) is a Cancel.
    if (!finished_) finish(false);
    e->accept();
}

bool posddd::eventFilter(QObject* watched, QEvent* e) {
    const auto type = e->type();
    if (type == QEvent::FocusIn && !finished_) {
        for (int i = 0; i < 3; ++i)
            if (watched == lists_[i]) {
                activate(static_cast<List>(i + 1));
                // Entering the locality list counts as choosing the entry it shows, even if the
                // user does not change it.
                if (i == 2) choose(List::localities, lists_[2]->currentIndex());
            }
        if (watched == search_list_) activate(List::search);
    }
    if (type == QEvent::FocusOut && watched == search_box_) leave_search();
    if (type == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && watched == search_list_) {
            ok();
            return true;
        }
        if (enter && (watched == ok_ || watched == cancel_)) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
        if (enter && (watched == lists_[0] || watched == lists_[1] || watched == lists_[2])) {
            // Follows the tab order of the constructor: regions, districts, localities, OK. When
            // OK is hidden for a lookup, the step after localities is the cancel button.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

posddd* open_posddd() {
    // The old picker must end before the new one is built: close_tables() names no window, so a
    // later cancel would close the tables the new picker had just opened.
    if (g_open && !g_open->finished()) g_open->cancel();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    posddd* form = nullptr;
    try {
        form = new posddd(parent);
    } catch (const std::exception& e) {
        core::report_screen_error(e, "posddd.load");
        // The window was not created, so the mark is set to 0. A failure here is dropped, as the
        // error that matters has been reported.
        try {
            core::olist_mark("psdd", 0);
        } catch (const std::exception&) {
        }
        return nullptr;
    }
    g_open = form;
    core::show_form(form, form->search_box());
    return form;
}

// A finished picker can exist until its deferred deletion, so it counts as none.
posddd* current_posddd() { return g_open && !g_open->finished() ? g_open.data() : nullptr; }

}  // namespace ordering::ui
