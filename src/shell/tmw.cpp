/*
 * Lists one company's telephone numbers, mail addresses or web addresses and acts on the chosen
 * entry. ContactModel holds record numbers and reads or writes the cells straight in the shared
 * table, so a page is changed by handing it new rows. Activating a page finds the tables, fetches
 * the rows and ends in set_current, which keeps the grid, the table's record pointer and the
 * action button on the same entry; adding and acting end there too. The window is kept in
 * core::g().ltmw, is hidden by Close, and stores its screen position when closed by the program or
 * destroyed.
 */
#include "shell/tmw.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <vector>

#include "core/globals.h"
#include "core/links.h"
#include "core/utility.h"
#include "datastore/config_rules.h"
#include "platform/dialogs.h"
#include "platform/programs.h"
#include "platform/qtext.h"
#include "shell/dialler.h"
#include "shell/login_records.h"
#include "shell/windows.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace shell {

using platform::to_qstring;
using xbase::K;
using xbase::trim;

namespace {

constexpr const char* title = "morva95";

// A local static, so the hook exists from its first use, whatever the order in which other globals
// are set up.
std::function<void()>& close_hook() {
    static std::function<void()> hook;
    return hook;
}

QString utf8(const char* text) { return QString::fromUtf8(text); }

// The language of the window: "english" when the z@language record says so.
std::string window_language() {
    // Compared as a prefix, so text after "english" does not matter. With no record the answer is
    // "local".
    const auto row = first_config_row(core::lconfig_key("z@", "language"));
    if (row && std::string(trim(row->modelid)).starts_with("english")) return "english";
    return "local";
}

// The action button's picture: a telephone, a letter, a globe.
QIcon page_picture(ContactPage page) {
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 70, 140), 1.4));
    switch (page) {
        case ContactPage::telephone: {
            QFont font = p.font();
            font.setPixelSize(16);
            p.setFont(font);
            p.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUtf8("☎"));
            break;
        }
        case ContactPage::mail:
            p.drawRect(QRectF(1.5, 4.5, 15, 10));
            p.drawPolyline(QPolygonF({QPointF(1.5, 4.5), QPointF(9, 10.5), QPointF(16.5, 4.5)}));
            break;
        case ContactPage::web:
            p.drawEllipse(QRectF(1.5, 1.5, 15, 15));
            p.drawEllipse(QRectF(5.5, 1.5, 7, 15));
            p.drawLine(QPointF(1.5, 9), QPointF(16.5, 9));
            p.drawLine(QPointF(9, 1.5), QPointF(9, 16.5));
            break;
    }
    return QIcon(pixmap);
}

}  // namespace

// The company's entries of the page, read from the shared table by record
// number; the entry and the note are edited in place.
class ContactModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The page and its rows change together inside the reset, so the view cannot ask for a new
    // page's field with an old page's record number.
    void reset(ContactPage page, std::vector<std::uint32_t> rows) {
        beginResetModel();
        page_ = page;
        rows_ = std::move(rows);
        endResetModel();
    }
    // Returns 0 for a row outside the list, including the -1 of an invalid index. The callers in
    // tmw take 0 as "no entry".
    std::uint32_t recno(int row) const {
        return row >= 0 && row < static_cast<int>(rows_.size())
                   ? rows_[static_cast<std::size_t>(row)]
                   : 0;
    }
    // Returns -1 when the record is not on the page; set_current accepts that and then merely
    // renews the action button's tooltip.
    int row_of(std::uint32_t recno) const {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i] == recno) return static_cast<int>(i);
        return -1;
    }
    std::function<void(const std::exception&)> on_failure;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        // Views call this while painting, where an exception must not escape into Qt; a field that
        // cannot be read shows as an empty cell.
        try {
            return platform::field_text(
                row_field(page_, recno(index.row()), field(index.column())));
        } catch (const std::exception&) {
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        switch (section) {
            case 0:
                return QStringLiteral("Code");
            case 1:
                return QStringLiteral("ID");
            case 2:
                return QString::fromLatin1(page_def(page_).header);
            default:
                return QStringLiteral("Note");
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Column 2 is the entry and 3 the note. The company code and the id stay read-only, and
        // setData applies the same limit.
        if (index.column() >= 2) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole || index.column() < 2) return false;
        // The entry's width depends on the page, the note's is 20; to_field gets it with the typed
        // text.
        const int width = index.column() == 2 ? page_def(page_).width : 20;
        try {
            set_row_field(page_, recno(index.row()), field(index.column()),
                          platform::to_field(value.toString(), static_cast<std::size_t>(width)));
        } catch (const std::exception& e) {
            // The window hooks in here to tell the user. Returning false without dataChanged
            // leaves the cell showing what the table holds.
            if (on_failure) on_failure(e);
            return false;
        }
        emit dataChanged(index, index);
        return true;
    }
    // Makes the view read all four columns again after records changed underneath it. The list of
    // record numbers is not renewed, so this does not show added or removed entries. An empty list
    // is skipped because it has no valid corner cells.
    void refresh_rows() {
        if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount({}) - 1, 3));
    }

private:
    // Maps a grid column to its table field. data and setData both go through it, so what is shown
    // and what is written cannot drift apart; column 2 differs from page to page.
    std::string field(int column) const {
        switch (column) {
            case 0:
                return "ctcode4";
            case 1:
                return "id";
            case 2:
                return page_def(page_).field;
            default:
                return "cnote";
        }
    }
    ContactPage page_ = ContactPage::telephone;
    std::vector<std::uint32_t> rows_;
};

namespace {

// The entry column is typed with the input method off (numbers and
// addresses), the note column with it on.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const bool entry = index.column() == 2;
            line->setInputMethodHints(entry ? Qt::ImhLatinOnly | Qt::ImhNoPredictiveText
                                            : Qt::ImhNone);
            // The hints merely advise an input method; this attribute is what turns it off for the
            // entry column.
            line->setAttribute(Qt::WA_InputMethodEnabled, !entry);
        }
        return editor;
    }
};

}  // namespace

// An empty function brings back the plain hide in close_click. The former hook goes to the caller,
// who can install it again later.
std::function<void()> set_contacts_close(std::function<void()> close) {
    auto before = std::move(close_hook());
    close_hook() = std::move(close);
    return before;
}

void create_contacts_window() {
    // The old window goes first, so its destructor has stored its position before the new window's
    // constructor looks for one.
    release_contacts_window();
    // When no main window hook is set, the contacts window gets no parent and has to be freed
    // through release_contacts_window.
    QWidget* parent = windows().main_window ? windows().main_window() : nullptr;
    core::g().ltmw = new tmw(parent);
}

void release_contacts_window() {
    auto& gl = core::g();
    if (!gl.ltmw) return;
    tmw* old = gl.ltmw;
    // Cleared before the delete, so that code reached during the destruction finds no window
    // instead of a half-destroyed one.
    gl.ltmw = nullptr;
    old->hide();
    delete old;
}

tmw::tmw(QWidget* parent) : QWidget(parent) {
    setObjectName("tmw");
    // No title-bar controls: the window is closed through the phone button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    // core::g().ltmw goes on pointing to this object after a close, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const std::string name(trim(core::g().dctname1));
    setWindowTitle(QStringLiteral("Telephone,e-Mail,Web..") + to_qstring(name));

    pageframe = new QTabBar(this);
    pageframe->addTab(QStringLiteral("Telephone"));
    pageframe->addTab(QStringLiteral("e-Mail"));
    pageframe->addTab(QStringLiteral("Web"));
    pageframe->setTabToolTip(0, utf8("전화및 Fax번호를 보여줍니다."));
    pageframe->setExpanding(false);

    model_ = new ContactModel(this);
    model_->on_failure = [this](const std::exception& e) { report_write_failure(e); };
    grid1 = new QTableView(this);
    // The delegate and the model get parents here and are freed with the window.
    grid1->setObjectName("grid1");
    grid1->setModel(model_);
    grid1->setItemDelegate(new EntryDelegate(grid1));
    grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    grid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // Tab moves the focus on to the buttons instead of from cell to cell.
    grid1->setTabKeyNavigation(false);
    grid1->verticalHeader()->hide();
    grid1->verticalHeader()->setDefaultSectionSize(grid1->fontMetrics().height() + 6);
    grid1->setColumnHidden(0, true);
    grid1->setColumnWidth(1, 28);
    grid1->setColumnWidth(2, 180);
    grid1->horizontalHeader()->setStretchLastSection(true);

    Command1 = new QPushButton(utf8("추가"), this);
    Command2 = new QPushButton(this);
    Command2->setObjectName("Command2");
    Command3 = new QPushButton(QStringLiteral("Close"), this);
    Command3->setToolTip(utf8("이 창을 닫습니다."));
    for (QPushButton* b : {Command1, Command2, Command3}) b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch();
    buttons->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pageframe);
    layout->addWidget(grid1, 1);
    layout->addLayout(buttons);
    resize(440, 240);

    // Connected after the tabs were added: adding the first tab emits currentChanged, which would
    // otherwise run activate before the model and the buttons exist.
    connect(pageframe, &QTabBar::currentChanged, this,
            [this](int index) { activate(static_cast<ContactPage>(index)); });
    connect(Command1, &QPushButton::clicked, this, [this] { add_click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { action_click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { close_click(); });
    // The selection model is created by setModel, so this connection has to come after that call.
    connect(grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { set_current(current.row()); });

    // Load and Init: the window swallows its errors, so a missing table
    // leaves an empty list rather than no window.
    try {
        // The tables are opened before the language and the modem settings are read. If one step
        // throws, the later ones are skipped and their members keep the defaults: "local", port 4
        // and "atdt".
        open_login_tables();
        language_ = window_language();
        const ModemSetting modem = read_modem_setting();
        port = modem.port;
        ddd = modem.ddd;
        fdial = modem.fdial;
    } catch (const std::exception&) {
    }
    restore_position();
    activate(ContactPage::telephone);
}

// Also runs when the parent window deletes its children. In that case ltmw still points here and
// is cleared; release_contacts_window has already cleared it.
tmw::~tmw() {
    store_position();
    if (core::g().ltmw == this) core::g().ltmw = nullptr;
}

void tmw::open_tables() {
    // The window is made at start, before the login has chosen the work
    // path whose base folder holds the contacts: each page showing finds
    // the folder again (the tables are reopened only when it changed).
    try {
        open_contact_tables(contacts_base_folder(language_));
        tables_open_ = true;
    } catch (const std::exception&) {
        // While this is false, activate shows an empty list and the add and action buttons do
        // nothing.
        tables_open_ = false;
    }
}

// Runs on a tab change, from refresh and once from the constructor. It may be called repeatedly
// for the same page: it reads the rows again for the company now selected.
void tmw::activate(ContactPage page) {
    page_ = page;
    open_tables();
    if (pageframe->currentIndex() != static_cast<int>(page)) {
        // A caller may ask for a page whose tab is not the current one. Unblocked, setCurrentIndex
        // would emit currentChanged and run this method a second time from within itself.
        const QSignalBlocker block(pageframe);
        pageframe->setCurrentIndex(static_cast<int>(page));
    }
    Command2->setIcon(page_picture(page));
    Command2->setText(QString::fromLatin1(page_def(page).header));
    // Indexed by the page's value, like the tips in update_action and the tabs themselves; all of
    // them must keep the same order.
    static const char* const add_tips[] = {"List에 새로운 전화번호를 추가합니다.",
                                           "List에 새로운 E-Mail 주소를 추가합니다.",
                                           "List에 새로운 인터넷 주소를 추가합니다."};
    Command1->setToolTip(utf8(add_tips[static_cast<int>(page)]));
    PageRows rows;
    if (tables_open_) {
        const auto& gl = core::g();
        try {
            // The prefix is worked out on the telephone page and kept in ddd1, because add_click
            // needs it later for a new entry.
            if (page == ContactPage::telephone)
                ddd1 = area_prefix(find_company(gl.dctcode4).cttel1, ddd);
            rows = activate_page(page, gl.dctcode4, ddd1);
        } catch (const xbase::Error& e) {
            // After a table error the user is told and the rows are fetched without the activation
            // step, so existing entries can still be shown. If that fails too, or another
            // exception came, the list stays empty.
            report_write_failure(e);
            try {
                rows = page_rows(page, gl.dctcode4);
            } catch (const std::exception&) {
            }
        } catch (const std::exception&) {
        }
    }
    model_->reset(page, rows.recnos);
    grid1->setColumnHidden(0, true);
    set_current(rows.current);
}

// Works in two passes. When the grid stands on another row, the first pass moves it and returns;
// the grid's signal then calls this again with the same row, and that pass moves the table and
// renews the button. A row outside the list skips both moves.
void tmw::set_current(int row) {
    if (row >= 0 && row < model_->rowCount({})) {
        const QModelIndex at = model_->index(row, 2);
        if (grid1->currentIndex().row() != row) {
            grid1->setCurrentIndex(at);
            return;  // currentRowChanged comes back here
        }
        try {
            // Keeps the table's record pointer on the entry the grid shows. An error here is
            // dropped, so the tooltip is still updated.
            xbase::WorkAreas::global().get(page_def(page_).table).go(model_->recno(row));
        } catch (const std::exception&) {
        }
    }
    update_action();
}

std::uint32_t tmw::current_recno() const { return model_->recno(grid1->currentIndex().row()); }

int tmw::entry_count() const { return model_->rowCount({}); }

// The tooltip is the entry followed by the page's phrase: "123-4567" on the telephone page gives
// "123-4567에 전화를 겁니다." With no current entry the phrase stands alone.
void tmw::update_action() {
    const std::uint32_t recno = current_recno();
    std::string entry;
    if (recno) {
        try {
            entry = std::string(trim(row_field(page_, recno, page_def(page_).field)));
        } catch (const std::exception&) {
        }
    }
    static const char* const tips[] = {"에 전화를 겁니다.", "에 E-Mail을 보냅니다.",
                                       "홈페이지를 엽니다."};
    Command2->setToolTip(to_qstring(entry) + utf8(tips[static_cast<int>(page_)]));
}

void tmw::add_click() {
    if (!tables_open_) return;
    try {
        const std::uint32_t recno = add_entry(page_, core::g().dctcode4, ddd1);
        // The rows are fetched again instead of appending the record, since its place in the list
        // is decided by page_rows; row_of then finds it by record number.
        PageRows rows = page_rows(page_, core::g().dctcode4);
        model_->reset(page_, rows.recnos);
        const int row = model_->row_of(recno);
        set_current(row);
        grid1->setFocus();
        if (row >= 0) {
            grid1->edit(model_->index(row, 2));
            // The number goes after the area prefix the entry starts with.
            if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
                // The editor opens with its text selected, and the first key typed would replace
                // the area prefix.
                line->deselect();
                line->end(false);
            }
        }
    } catch (const std::exception& e) {
        report_write_failure(e);
    }
}

// Dials, mails or opens the current entry, then makes it the company's default for the page. The
// entry is read from the table at the moment of the click.
void tmw::action_click() {
    const std::uint32_t recno = current_recno();
    if (!tables_open_) return;
    std::string entry;
    try {
        if (recno) entry = row_field(page_, recno, page_def(page_).field);
    } catch (const std::exception&) {
        return;
    }
    // Decides whether the entry becomes the default. It starts out true when there is a current
    // record, and a refused mail or web address clears it.
    bool used = recno != 0;
    switch (page_) {
        case ContactPage::telephone: {
            // The company name and the phrase are both cp949, so they are joined first and
            // converted once for the message box.
            const std::string question =
                std::string(trim(core::g().dctname1)) + K("에 전화를 겁니다. ..수화기를 들으세요.");
            own_messages();
            const auto answer = platform::message_box(xbase::from_cp949(question), title,
                                                      platform::Buttons::ok_cancel);
            if (answer == platform::Answer::ok) {
                // Errors of the dialler stay with it; the search says what it does.
                dial_with_search(port, fdial, trim(entry), [this] { own_messages(); });
            }
            break;
        }
        case ContactPage::mail:
        case ContactPage::web: {
            // A refusal text means the address cannot be used and is shown to the user; otherwise
            // the url, if there is one, is opened.
            const core::Handover h = page_ == ContactPage::mail ? core::mail_handover(entry)
                                                                : core::web_handover(entry);
            if (!h.refusal.empty()) {
                own_messages();
                platform::message_box(h.refusal, title, platform::Buttons::ok,
                                      platform::Icon::exclamation);
                used = false;
            } else if (!h.url.empty()) {
                platform::open_url(h.url);
            }
            break;
        }
    }
    if (!used) return;
    try {
        make_default(page_, recno, core::g().dctcode4);
    } catch (const std::exception& e) {
        report_write_failure(e);
    }
    // The default mark may have moved between rows, so all cells are drawn again. The record
    // numbers are unchanged and the list need not be fetched.
    model_->refresh_rows();
    set_current(model_->row_of(recno));
}

void tmw::close_click() {
    if (close_hook())
        close_hook()();
    else
        hide();
}

// While a cell is being edited, its editor takes Esc to cancel the edit, so the window is not
// closed by that key press.
void tmw::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close_click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void tmw::closeEvent(QCloseEvent* event) {
    // A close box the window manager draws anyway acts as "Close": the
    // window stays for the run and the phone button knows it is hidden.
    if (event->spontaneous()) {
        event->ignore();
        close_click();
        return;
    }
    store_position();
    QWidget::closeEvent(event);
}

void tmw::own_messages() {
    // A box without an owner would open behind this window, which stays on
    // top, and leave the user facing a window that takes no input. The box
    // belongs to the active window: make it this one, also while the
    // window system has not yet given the focus back after an earlier box.
    if (isVisible()) QApplication::setActiveWindow(this);
}

void tmw::report_write_failure(const std::exception& e) {
    own_messages();
    platform::message_box(std::string("연락처를 기록하지 못했습니다.\n") + e.what(), title,
                          platform::Buttons::ok, platform::Icon::exclamation);
}

// The saved left edge is in the record's model field and the top in modelid. Both are converted
// before move runs, so a value that is no number throws with the window still unmoved, and it is
// centred instead.
void tmw::restore_position() {
    bool placed = false;
    try {
        if (const auto row = first_config_row(core::lconfig_key("yl", "tmw"))) {
            const std::string left(trim(row->model)), top(trim(row->modelid));
            if (!left.empty() && !top.empty()) {
                move(std::stoi(left), std::stoi(top));
                placed = true;
            }
        }
    } catch (const std::exception&) {
    }
    if (!placed) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Relies on the resize in the constructor having run: at 440 by 240 the corner lies
            // 220 left of and 120 above the screen's centre.
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
}

// Called from the destructor, which an exception must not leave, so failures are dropped and the
// position is simply not saved.
void tmw::store_position() {
    try {
        datastore::store_window_position("tmw", {x(), y()});
        // find gives null when lconfig is not open; there is nothing to flush then.
        if (xbase::Table* lc = xbase::WorkAreas::global().find("lconfig")) lc->flush();
    } catch (const std::exception&) {
    }
}

}  // namespace shell
