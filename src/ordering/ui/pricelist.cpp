/*
 * Runs the price survey window, whose category tree, document list, header boxes and line grid all
 * show tables held in the shared work areas. The record on which prclistl stands is the current
 * document, and the header boxes read and write that record. Choosing a category or document, or
 * changing mode, scope or order, leads to apply_scope(), which prepares the view table and has
 * refresh_lines() redraw the grid. Edits are written and flushed when a box or cell is left. While
 * code fills widgets, filling_ mutes their signals. The tables must be open before the window is
 * filled, and closeEvent() closes them.
 */
#include "ordering/ui/pricelist.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/form_close.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/screens.h"
#include "core/windows.h"
#include "core/wmodify.h"
#include "datastore/morva_ini.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace ordering {

namespace {

using xbase::K;

constexpr int kWidth = 960, kHeight = 640;

// Table text is CP949 and passes through q() on the way in and bytes() on the way out. Captions
// written in this source are UTF-8 and need qk(); exchanging the two garbles Hangul.
QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }
std::string bytes(const QString& s) { return platform::from_qstring(s); }
// Gives the shared table itself, so go() or set_order() on it moves it for everyone who uses the
// alias.
xbase::Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

void report(const std::exception& e, std::string_view where) {
    core::report_screen_error(e, where);
}

QPushButton* command(QWidget* parent, const char* caption, const char* tip = "") {
    auto* b = new QPushButton(qk(caption), parent);
    if (tip[0] != '\0') b->setToolTip(qk(tip));
    // Keeps Enter in a text box from pressing a button of the dialog.
    b->setAutoDefault(false);
    return b;
}

// The weekday number (1 Sunday) of "yyyy.mm.dd"; 0 when it is no date.
int weekday_of(const std::string& ymd) {
    const auto d = core::parse_working_date(ymd);
    if (!d) return 0;
    using namespace std::chrono;
    const year_month_day date{year{d->year}, month{static_cast<unsigned>(d->month)},
                              day{static_cast<unsigned>(d->day)}};
    // Turns away a day the month does not have, such as 2023.02.30, if the parser let it through.
    if (!date.ok()) return 0;
    // c_encoding() counts from Sunday as 0, so Sunday becomes 1 and Saturday 7, the two values
    // document_changed() colours.
    return static_cast<int>(weekday{sys_days{date}}.c_encoding()) + 1;
}

// "1,234,567.89", as the grid's mask 9,999,999.99 shows a price.
QString money(double v) {
    QString s = QString::number(v, 'f', 2);
    const int dot = s.indexOf('.');
    const int first = s.startsWith('-') ? 1 : 0;
    // Commas go in from the right. 1234567.89 has its dot at 7, so they are inserted at 4 and then
    // at 1. With a minus sign the loop stops one place earlier: -123.00 has i = 1, which is not
    // above first = 1, and gets no comma.
    for (int i = dot - 3; i > first; i -= 3) s.insert(i, ',');
    return s;
}

// In the document list and the grid this role holds the table record number, in column 0 only; in
// the tree it holds the node key. The main and sub roles keep the category's stored bytes, padding
// included, since the visible label is trimmed.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kMainRole = Qt::UserRole + 1;
constexpr int kSubRole = Qt::UserRole + 2;

}  // namespace

pricelist::pricelist(const std::string& period, QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    period_.text = period;
    auto& g = core::g();
    // Comes before build() and the filling calls, which read the tables by alias. If it throws,
    // open_pricelist() reports the error and no window is registered.
    open_survey_tables(g.ldir(1), g.ldir(4), period_);
    build();
    // Without a stored position the window is centred on the primary screen; build() has already
    // given it its size.
    if (auto p = survey_position()) {
        move(p->left, p->top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    const std::string check = datastore::morva_ini_get("PriceList", "Check1");
    // Only a value that starts with 1 ticks the box; a missing or empty entry leaves it clear.
    adjusted_->setChecked(!check.empty() && check[0] == '1');
    category_ = category_of_path(datastore::morva_ini_get("PriceList", "asortitem"));
    // The grid is filled once, by the mode at the end.
    loading_ = true;
    fill_documents();
    build_tree();
    loading_ = false;
    set_mode(1);
    // Registered last, so an error earlier in the constructor leaves no pointer to a window that
    // was never completed.
    basedata::set_price_survey(this);
    g.oprcl = this;
}

pricelist::~pricelist() {
    // Deletion follows the close after a delay, and a new window may have registered by then. The
    // comparison keeps this one from clearing the newer pointer.
    if (basedata::price_survey() == this) basedata::set_price_survey(nullptr);
    if (core::g().oprcl == this) core::g().oprcl = nullptr;
}

// Nothing is reloaded here; the next newprcl() or copy_document() call gets the new period.
void pricelist::set_period(const std::string& period) { period_.text = period; }

// ---------------------------------------------------------------- layout

void pricelist::build() {
    setWindowTitle(qk("시장 물가 조사"));
    resize(kWidth, kHeight);
    auto* v = new QHBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);

    // Category side.
    auto* left = new QVBoxLayout;
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tree_->setFixedWidth(220);
    left->addWidget(tree_, 1);
    auto* cat_buttons = new QHBoxLayout;
    add_main_ = command(this, "주 항목 등록");
    add_sub_ = command(this, "부 항목 등록");
    delete_node_ = command(this, "삭제");
    cat_buttons->addWidget(add_main_);
    cat_buttons->addWidget(add_sub_);
    cat_buttons->addWidget(delete_node_);
    left->addLayout(cat_buttons);
    name_ = new QLineEdit(this);
    name_->setMaxLength(10);
    left->addWidget(name_);
    mode_ = new QComboBox(this);
    // The order matters: mode() takes the index plus 1 as the SurveyMode value, and set_mode()
    // tests the same numbers, 2 being the category mode.
    for (const char* m : {"단가입력", "분류작업", "File붙여넣기", "전송File"})
        mode_->addItem(qk(m));
    left->addWidget(mode_);
    v->addLayout(left);

    // Documents, header and lines.
    auto* right = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    auto* doc_side = new QVBoxLayout;
    doc_side->addWidget(new QLabel(qk("작업중인 시장물가 조사서"), this));
    docs_ = new QTableWidget(this);
    docs_->setColumnCount(2);
    docs_->setHorizontalHeaderLabels({qk("문서번호"), qk("조사날짜")});
    docs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    docs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    docs_->setSelectionMode(QAbstractItemView::SingleSelection);
    docs_->verticalHeader()->setVisible(false);
    docs_->verticalHeader()->setDefaultSectionSize(20);
    docs_->horizontalHeader()->setStretchLastSection(true);
    docs_->setFixedSize(230, 150);
    doc_side->addWidget(docs_);
    auto* doc_buttons = new QGridLayout;
    doc_buttons->addWidget(command(this, "New(공란)"), 0, 0);
    doc_buttons->addWidget(command(this, "New(자료)"), 0, 1);
    doc_buttons->addWidget(command(this, "복사생성"), 1, 0);
    doc_buttons->addWidget(command(this, "삭제"), 1, 1);
    doc_side->addLayout(doc_buttons);
    top->addLayout(doc_side);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(qk("문서번호:"), this), 0, 0);
    number_ = new QLineEdit(this);
    number_->setMaxLength(9);
    fields->addWidget(number_, 0, 1, 1, 2);
    fields->addWidget(new QLabel(qk("조사날짜:"), this), 1, 0);
    date_ = new QLineEdit(this);
    date_->setInputMask("9999.99.99");
    fields->addWidget(date_, 1, 1);
    weekday_ = new QLineEdit(this);
    weekday_->setReadOnly(true);
    weekday_->setFixedWidth(40);
    fields->addWidget(weekday_, 1, 2);
    auto* header_button = command(this, "일반사항등록");
    fields->addWidget(header_button, 2, 0, 1, 3);
    kind_ = new QComboBox(this);
    kind_->addItem(qk("시장물가조사서"));
    kind_->addItem(qk("단가견적의뢰서"));
    // A widget of its own lets set_mode() hide all the print controls at once. It also makes its
    // radio buttons a separate exclusive set from the scope buttons under the grid, which have the
    // dialog as parent.
    print_side_ = new QWidget(this);
    auto* ps = new QGridLayout(print_side_);
    ps->setContentsMargins(0, 0, 0, 0);
    ps->addWidget(kind_, 0, 0, 1, 3);
    group_all_ = new QRadioButton(qk("전체"), print_side_);
    group_main_ = new QRadioButton(qk("주"), print_side_);
    group_sub_ = new QRadioButton(qk("부"), print_side_);
    group_all_->setChecked(true);
    ps->addWidget(group_all_, 1, 0);
    ps->addWidget(group_main_, 1, 1);
    ps->addWidget(group_sub_, 1, 2);
    adjusted_ = new QCheckBox(qk("조정단가"), print_side_);
    ps->addWidget(adjusted_, 2, 0, 1, 3);
    preview_ = command(print_side_, "미리보기");
    print_ = command(print_side_, "인쇄");
    ps->addWidget(preview_, 3, 0, 1, 2);
    ps->addWidget(print_, 3, 2);
    fields->addWidget(print_side_, 3, 0, 1, 3);
    fields->setRowStretch(4, 1);
    top->addLayout(fields);

    header_ = new QGroupBox(qk("일반사항"), this);
    auto* h = new QGridLayout(header_);
    for (int i = 0; i < 3; ++i) {
        h->addWidget(new QLabel(qk(i == 0   ? "시장명1 :"
                                   : i == 1 ? "시장명2 :"
                                            : "시장명3 :"),
                                header_),
                     i, 0);
        market_[i] = new QLineEdit(header_);
        market_[i]->setMaxLength(30);
        h->addWidget(market_[i], i, 1);
    }
    h->addWidget(new QLabel(qk("조사자  :"), header_), 3, 0);
    note1_ = new QLineEdit(header_);
    note2_ = new QLineEdit(header_);
    h->addWidget(note1_, 3, 1);
    h->addWidget(note2_, 4, 1);
    h->addWidget(new QLabel(qk("주간시장동향(memo) :"), header_), 5, 0, 1, 2);
    note3_ = new QPlainTextEdit(header_);
    // Tab has to leave the memo instead of typing a tab, because the loss of focus is what stores
    // the text.
    note3_->setTabChangesFocus(true);
    note3_->setFixedHeight(48);
    h->addWidget(note3_, 6, 0, 1, 2);
    // Needs no click handler: pressing it takes the focus from the memo, and eventFilter() then
    // shrinks the memo and hides this button.
    shrink_ = command(header_, "축소");
    shrink_->hide();
    h->addWidget(shrink_, 7, 1, Qt::AlignRight);
    header_->hide();
    top->addWidget(header_, 1);
    right->addLayout(top);

    grid_ = new QTableWidget(this);
    grid_->setColumnCount(6);
    grid_->setHorizontalHeaderLabels(
        {qk("물품명"), qk("규격"), qk("단위"), qk("시장1"), qk("시장2"), qk("시장3")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setColumnWidth(0, 170);
    grid_->horizontalHeader()->setStretchLastSection(true);
    right->addWidget(grid_, 1);
    auto* under = new QHBoxLayout;
    by_category_ = new QRadioButton(qk("항목별"), this);
    everything_ = new QRadioButton(qk("전체"), this);
    by_category_->setChecked(true);
    order_ = new QComboBox(this);
    order_->addItem(qk("분류기준"));
    order_->addItem(qk("가나다순"));
    under->addWidget(by_category_);
    under->addWidget(everything_);
    under->addWidget(order_);
    under->addStretch(1);
    auto* add = command(this, "추가");
    auto* remove = command(this, "삭제");
    remove->setObjectName("grid delete");
    // Adding items is done in another screen, so the button is disabled when that screen is not
    // registered.
    add->setEnabled(core::screen_registered(core::screen::lbase21));
    under->addWidget(add);
    under->addWidget(remove);
    command_ = command(this, "기초자료에적용");
    under->addWidget(command_);
    auto* quit = command(this, "종료");
    under->addWidget(quit);
    right->addLayout(under);
    v->addLayout(right, 1);

    // Wiring.
    connect(add_main_, &QPushButton::clicked, this, [this] { add_main(); });
    connect(add_sub_, &QPushButton::clicked, this, [this] { add_sub(); });
    connect(delete_node_, &QPushButton::clicked, this, [this] { delete_node(); });
    // An error in the tree's handling is reported and closes the window.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        try {
            // The current item is null when the tree has been emptied.
            if (!filling_ && n != nullptr) checkbuttons();
        } catch (const std::exception& e) {
            tree_failed(e);
        }
    });
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* n, int) {
        try {
            // Any change to an item's text or data raises this signal, not just the user's edit,
            // so code that alters nodes must set filling_ or it ends up in rename().
            if (!filling_) rename(n, n->text(0));
        } catch (const std::exception& e) {
            tree_failed(e);
        }
    });
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the box is left untouched, so the modified flag decides.
        // It is cleared before the rename so that one edit is not applied twice.
        if (!filling_ && name_->isModified() && tree_->currentItem() != nullptr) {
            name_->setModified(false);
            rename(tree_->currentItem(), name_->text());
        }
    });
    // The activated signal is raised by the user only, so setCurrentIndex() inside set_mode() does
    // not loop back here.
    connect(mode_, &QComboBox::activated, this, [this](int i) { set_mode(i + 1); });
    connect(docs_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (filling_ || row < 0) return;
        // Moving prclistl to the row's record is what makes the document current;
        // document_changed() takes no argument and reads from there.
        t("prclistl").go(docs_->item(row, 0)->data(kKeyRole).toUInt());
        document_changed();
    });
    connect(button("New(공란)"), &QPushButton::clicked, this, [this] {
        if (newprcl(period_)) fill_documents();
        docs_->setFocus();
    });
    connect(button("New(자료)"), &QPushButton::clicked, this, [this] {
        if (newprcl(period_, true)) fill_documents();
        docs_->setFocus();
    });
    connect(button("복사생성"), &QPushButton::clicked, this, [this] {
        if (copy_document(period_)) fill_documents();
        docs_->setFocus();
    });
    // Three buttons carry the caption "삭제", so button() cannot tell them apart. The one that
    // belongs neither to the tree nor to the grid is the document list's.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == qk("삭제") && b != delete_node_ && b != remove)
            connect(b, &QPushButton::clicked, this, [this] {
                if (delete_document()) fill_documents();
                docs_->setFocus();
            });
    }
    connect(number_, &QLineEdit::editingFinished, this, [this] {
        if (!number_->isModified() || t("prclistl").eof()) return;
        number_->setModified(false);
        xbase::Table& d = t("prclistl");
        // The record number is kept so that the renumbering and the refill start from this
        // document even if writing moved the pointer.
        const std::uint32_t at = d.recno();
        d.replace("docno", bytes(number_->text()));
        d.flush();
        d.go(at);
        // Gets the number that eventFilter() noted when the box received the focus, since the
        // record already holds the new one.
        renumber_document(old_number_);
        fill_documents();
        docs_->setFocus();
    });
    connect(date_, &QLineEdit::editingFinished, this, [this] {
        if (!date_->isModified() || t("prclistl").eof()) return;
        date_->setModified(false);
        t("prclistl").replace("ymd", bytes(date_->text()));
        t("prclistl").flush();
        // The refill ends in document_changed(), which also works out the weekday of the new date.
        fill_documents();
    });
    // Gives the one-line header boxes the same storing rule. The field pointer is captured as it
    // is and used long after build() returns, so it must be a string literal. At end of file there
    // is no document to write to and the edit is not stored.
    auto header_field = [this](QLineEdit* box, const char* field) {
        connect(box, &QLineEdit::editingFinished, this, [this, box, field] {
            if (!box->isModified() || t("prclistl").eof()) return;
            box->setModified(false);
            const std::string v = bytes(box->text());
            t("prclistl").replace(field, v);
            t("prclistl").flush();
            store_header_default(field, v);
        });
    };
    header_field(market_[0], "market1");
    header_field(market_[1], "market2");
    header_field(market_[2], "market3");
    header_field(note1_, "note1");
    header_field(note2_, "note2");
    connect(header_button, &QPushButton::clicked, this,
            [this] { header_->setVisible(!header_->isVisible()); });
    // The two scope buttons exclude each other, so a change to either toggles this one, and a
    // single connection covers both directions.
    connect(by_category_, &QRadioButton::toggled, this, [this] { apply_scope(); });
    connect(order_, &QComboBox::activated, this, [this] { apply_scope(); });
    connect(add, &QPushButton::clicked, this, [this] {
        // Must be set before the screen opens, so that lbase21 finds the survey's own directory
        // there.
        core::g().tdir(1) = core::g().ldir(1);
        core::open_screen(core::screen::lbase21, {std::string(K("재료추가--시장물가조사"))});
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Has to be the same choice as in refresh_lines() and cell_edited(), because the record
        // numbers in the grid belong to the view it was drawn from.
        const char* view = mode() == SurveyMode::categories ? "sprclista" : "sprclist";
        const int row = grid_->currentRow();
        if (row < 0) return;
        t(view).go(grid_->item(row, 0)->data(kKeyRole).toUInt());
        if (delete_grid_row(view)) refresh_lines();
        grid_->setFocus();
    });
    connect(grid_, &QTableWidget::cellChanged, this,
            [this](int row, int column) { cell_edited(row, column); });
    connect(command_, &QPushButton::clicked, this, [this] { mode_command(); });
    connect(preview_, &QPushButton::clicked, this, [this] { print("preview"); });
    connect(print_, &QPushButton::clicked, this, [this] { print("prompt"); });
    connect(quit, &QPushButton::clicked, this, [this] { close(); });
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(number_),
                       static_cast<QWidget*>(date_), static_cast<QWidget*>(note3_),
                       static_cast<QWidget*>(market_[0]), static_cast<QWidget*>(market_[1]),
                       static_cast<QWidget*>(market_[2]), static_cast<QWidget*>(note1_),
                       static_cast<QWidget*>(note2_), static_cast<QWidget*>(tree_)})
        w->installEventFilter(this);
}

// Returns the first button with the caption, so it suits only captions used once. build() wires
// several buttons through it, and a changed caption must be changed there too.
QPushButton* pricelist::button(const QString& caption) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

bool pricelist::eventFilter(QObject* watched, QEvent* e) {
    // Noted on entry, before the user types, for renumber_document() to use.
    if (watched == number_ && e->type() == QEvent::FocusIn) old_number_ = bytes(number_->text());
    if (watched == note3_ && e->type() == QEvent::FocusIn) {
        note3_->setFixedHeight(160);
        shrink_->show();
    }
    if (watched == note3_ && e->type() == QEvent::FocusOut) {
        note3_->setFixedHeight(48);
        shrink_->hide();
        // An untouched memo is not written, and neither is one without a current document.
        if (note3_->document()->isModified() && !t("prclistl").eof()) {
            note3_->document()->setModified(false);
            std::string v = bytes(note3_->toPlainText());
            std::string crlf;
            // The memo field is stored with CR LF: "a\nb" becomes "a\r\nb". document_changed()
            // drops the CR again, so repeated editing does not pile them up.
            for (char c : v) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            t("prclistl").replace("note3", crlf);
            t("prclistl").flush();
            store_header_default("note3", crlf);
        }
    }
    // Enter moves on in the boxes, as Tab does.
    if (e->type() == QEvent::KeyPress && watched != note3_ && watched != tree_) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The box does not see the key. It is the loss of focus that raises editingFinished,
            // and so stores the edit.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------- tree

void pricelist::tree_failed(const std::exception& e) {
    report(e, "pricelist");
    close();
}

void pricelist::build_tree() {
    filling_ = true;
    tree_->clear();
    // The qualified name is needed, as the method of the same name hides the free function.
    const SurveyTree tree = ordering::build_tree(category_.path());
    std::vector<QTreeWidgetItem*> items;
    for (const TreeNode& n : tree.nodes) {
        // A node refers to its parent by position in the list, so a parent must come before its
        // children.
        auto* item = n.parent < 0 ? new QTreeWidgetItem(tree_)
                                  : new QTreeWidgetItem(items[static_cast<std::size_t>(n.parent)]);
        item->setText(0, q(n.label));
        item->setData(0, kKeyRole, QString::fromStdString(n.key));
        item->setData(0, kMainRole, QByteArray::fromStdString(n.category.main));
        item->setData(0, kSubRole, QByteArray::fromStdString(n.category.sub));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        items.push_back(item);
    }
    tree_->expandAll();
    cnextkey_ = tree.cnextkey;
    if (tree.selected >= 0) tree_->setCurrentItem(items[static_cast<std::size_t>(tree.selected)]);
    filling_ = false;
    // Setting the current item above was muted, so the category, the buttons and the grid are
    // brought into line by this one call.
    checkbuttons();
}

QTreeWidgetItem* pricelist::node_of(const Category& c) const {
    // Compares byte for byte, so the category must carry the same padding as the stored names.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kMainRole).toByteArray().toStdString() == c.main &&
            (*it)->data(0, kSubRole).toByteArray().toStdString() == c.sub)
            return *it;
    return nullptr;
}

void pricelist::checkbuttons() {
    // Takes category_ from the current node, or from the asort record when the tree has no current
    // node. It leaves filling_ false, so callers end their own filling before they call it.
    if (QTreeWidgetItem* n = tree_->currentItem()) {
        category_ = {n->data(0, kMainRole).toByteArray().toStdString(),
                     n->data(0, kSubRole).toByteArray().toStdString()};
        filling_ = true;
        name_->setText(n->text(0));
        filling_ = false;
        position_category(category_);
    } else {
        xbase::Table& a = t("asort");
        if (a.eof()) a.go_top();
        category_ = {a.str("sort1"), a.str("sort2")};
        const std::string p = category_.path();
        // The name is the part after the last slash: "A/B" gives "B", and "A" without a slash
        // stays "A".
        name_->setText(q(p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1)));
    }
    const QString path = q(category_.path());
    add_sub_->setToolTip(qk("큰 분류") + " \"" + path + "\" " + qk("밑에 작은 분류를 생성"));
    delete_node_->setToolTip(qk("선택된 항목") + " \"" + path + "\" " + qk("를 삭제합니다."));
    apply_scope();
}

void pricelist::add_main() {
    const std::string key = newkey(cnextkey_);
    const Category c = add_main_category(key);
    // The node is added by hand rather than by rebuilding the tree. Muting covers the texts, the
    // data and the new current item; checkbuttons() then handles the selection once.
    filling_ = true;
    auto* item = new QTreeWidgetItem(tree_);
    item->setText(0, q(xbase::trim(c.main)));
    item->setData(0, kKeyRole, QString::fromStdString(key));
    item->setData(0, kMainRole, QByteArray::fromStdString(c.main));
    item->setData(0, kSubRole, QByteArray::fromStdString(c.sub));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    tree_->setCurrentItem(item);
    filling_ = false;
    tree_->setFocus();
    checkbuttons();
}

void pricelist::add_sub() {
    QTreeWidgetItem* n = tree_->currentItem();
    // A sub under a sub has no place in a two-level tree: nothing happens.
    if (n == nullptr || n->parent() != nullptr || t("asort").record_count() == 0) return;
    const std::string key = newkey(cnextkey_);
    // The parent's stored main name is passed on, not its label, which is trimmed.
    const Category c = add_sub_category(n->data(0, kMainRole).toByteArray().toStdString(), key);
    filling_ = true;
    auto* item = new QTreeWidgetItem(n);
    item->setText(0, q(xbase::trim(c.sub)));
    item->setData(0, kKeyRole, QString::fromStdString(key));
    item->setData(0, kMainRole, QByteArray::fromStdString(c.main));
    item->setData(0, kSubRole, QByteArray::fromStdString(c.sub));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    n->setExpanded(true);
    tree_->setCurrentItem(item);
    filling_ = false;
    checkbuttons();
}

void pricelist::delete_node() {
    QTreeWidgetItem* n = tree_->currentItem();
    if (n == nullptr) return;
    // Cancel is the default answer, so a stray Enter does not delete.
    if (platform::message_box("(" + xbase::from_cp949(category_.path()) + ") 항목을 삭제할까요?",
                              "Morva95", platform::Buttons::ok_cancel, platform::Icon::question,
                              platform::Answer::cancel) != platform::Answer::ok)
        return;
    delete_category(category_);
    filling_ = true;
    // Deleting a main node takes its child nodes with it and moves the current item. That signal
    // is muted, and checkbuttons() below picks up whichever node is current afterwards.
    delete n;
    filling_ = false;
    checkbuttons();
}

void pricelist::rename(QTreeWidgetItem* node, const QString& name) {
    const Category old{node->data(0, kMainRole).toByteArray().toStdString(),
                       node->data(0, kSubRole).toByteArray().toStdString()};
    // Brought to the stored form for the comparison: "ab" becomes "ab" and eight spaces, 10 bytes
    // in all.
    const std::string to = xbase::pad_bytes(xbase::trim(bytes(name)), 10);
    filling_ = true;
    // Nothing but outer blanks changed, so the label is just tidied. Without filling_, setText()
    // would call rename() again through itemChanged.
    if ((old.is_main() ? old.main : old.sub) == to) {
        node->setText(0, q(xbase::trim(to)));
        filling_ = false;
        return;
    }
    // When the rename is refused, the old name returns to both the node and the name box, and the
    // stored data stays as it was.
    if (!rename_category(old, bytes(name))) {
        node->setText(0, q(xbase::trim(old.is_main() ? old.main : old.sub)));
        name_->setText(node->text(0));
        filling_ = false;
        return;
    }
    node->setText(0, q(xbase::trim(to)));
    if (old.is_main()) {
        node->setData(0, kMainRole, QByteArray::fromStdString(to));
        // Every sub node carries its main name in its own data. Left with the old one, it would
        // give checkbuttons() a category that no longer matches.
        for (int i = 0; i < node->childCount(); ++i)
            node->child(i)->setData(0, kMainRole, QByteArray::fromStdString(to));
    } else {
        node->setData(0, kSubRole, QByteArray::fromStdString(to));
    }
    filling_ = false;
    checkbuttons();
}

// ---------------------------------------------------------------- documents

void pricelist::fill_documents() {
    xbase::Table& d = t("prclistl");
    // The current document is followed by record number, so it stays selected when a new number or
    // date moves its row.
    const std::uint32_t at = d.recno();
    filling_ = true;
    docs_->setRowCount(0);
    int row = 0, current = -1;
    d.set_order("prclistl");
    for (d.go_top(); !d.eof(); d.skip(1), ++row) {
        docs_->insertRow(row);
        auto* n = new QTableWidgetItem(q(xbase::rtrim(d.str("docno"))));
        n->setData(kKeyRole, static_cast<uint>(d.recno()));
        docs_->setItem(row, 0, n);
        docs_->setItem(row, 1, new QTableWidgetItem(q(xbase::rtrim(d.str("ymd")))));
        if (d.recno() == at) current = row;
    }
    // If the old record is no longer listed, for example after a deletion, the first row becomes
    // current. With no rows at all the table goes back to the number it had.
    if (current < 0 && row > 0) current = 0;
    d.go(current >= 0 ? docs_->item(current, 0)->data(kKeyRole).toUInt() : at);
    if (current >= 0) docs_->setCurrentCell(current, 0);
    filling_ = false;
    // Selecting the cell above was muted, so the header and lines are drawn by this explicit call.
    document_changed();
}

void pricelist::document_changed() {
    xbase::Table& d = t("prclistl");
    hold_document();
    filling_ = true;
    number_->setText(q(xbase::rtrim(d.str("docno"))));
    number_->setModified(false);
    date_->setText(q(d.str("ymd")));
    const std::string ymd = d.str("ymd");
    const int wd = weekday_of(ymd);
    weekday_->setText(q(xbase::rtrim(core::ymdc().lymdc3(wd))));
    QPalette pal = weekday_->palette();
    // Sunday is red and Saturday blue; other days, and 0 for text that is no date, are black.
    pal.setColor(QPalette::Text, wd == 1   ? QColor(255, 0, 0)
                                 : wd == 7 ? QColor(0, 0, 255)
                                           : QColor(0, 0, 0));
    weekday_->setPalette(pal);
    const char* fields[] = {"market1", "market2", "market3"};
    for (int i = 0; i < 3; ++i) market_[i]->setText(q(xbase::rtrim(d.str(fields[i]))));
    note1_->setText(q(xbase::rtrim(d.str("note1"))));
    note2_->setText(q(xbase::rtrim(d.str("note2"))));
    std::string note;
    // The text box works with LF alone; the CR is added again when the memo is stored.
    for (char c : d.str("note3"))
        if (c != '\r') note += c;
    note3_->setPlainText(q(note));
    // Marks the text as untouched, the state that the focus-out branch of eventFilter() tests
    // before it writes.
    note3_->document()->setModified(false);
    filling_ = false;
    apply_scope();
}

// ---------------------------------------------------------------- modes and lines

SurveyMode pricelist::mode() const { return static_cast<SurveyMode>(mode_->currentIndex() + 1); }

void pricelist::set_mode(int n) {
    // Takes the mode as 1 to 4. The index has to be set first, because apply_scope() at the end
    // asks mode(), which reads it back from this box.
    mode_->setCurrentIndex(n - 1);
    header_->hide();
    const bool categories = n == 2;
    command_->setVisible(!categories);
    print_side_->setVisible(!categories);
    // In mode 2 the button gets the default caption too, but it is hidden there.
    command_->setText(qk(n == 3 ? "File 선택" : n == 4 ? "File 만들기" : "기초자료에적용"));
    apply_scope();
    if (!categories) docs_->setFocus();
}

QColor pricelist::g1color(bool all, bool in_category) {
    // The tint marks the chosen category's rows inside the full list. In the by-category scope it
    // would say nothing, so the rows stay white.
    return all && in_category ? QColor(128, 255, 255) : QColor(255, 255, 255);
}

void pricelist::apply_scope() {
    // While the constructor fills the documents and the tree, each of them would otherwise prepare
    // and draw the lines.
    if (loading_) return;
    // The qualified call reaches the free function that the method's name hides. The last argument
    // is true for the second entry of the order box, "가나다순".
    ordering::apply_scope(mode(), everything_->isChecked(), category_, order_->currentIndex() == 1);
    refresh_lines();
}

void pricelist::refresh_lines() {
    const bool items = mode() == SurveyMode::categories;
    xbase::Table& view = t(items ? "sprclista" : "sprclist");
    const bool all = everything_->isChecked();
    // Each setItem() below raises cellChanged, which would otherwise write the cell straight back
    // to the table through cell_edited().
    filling_ = true;
    grid_->setRowCount(0);
    int row = 0;
    for (view.go_top(); !view.eof(); view.skip(1), ++row) {
        grid_->insertRow(row);
        const char* fields[] = {"fss", "std2", "unit", "market1", "market2", "market3"};
        for (int c = 0; c < 6; ++c) {
            QString text =
                c < 3 ? q(xbase::rtrim(view.str(fields[c]))) : money(view.num(fields[c]));
            auto* cell = new QTableWidgetItem(text);
            if (c >= 3) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The specification and unit are read-only; the name and the prices can be edited in
            // place.
            if (c == 1 || c == 2) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            if (c == 0) {
                // Only column 0 carries the record number, so the edit and delete handlers look it
                // up there whatever column is meant.
                cell->setData(kKeyRole, static_cast<uint>(view.recno()));
                cell->setBackground(g1color(all, in_category(view, category_)));
            }
            grid_->setItem(row, c, cell);
        }
    }
    view.go_top();
    filling_ = false;
}

void pricelist::focus_lines() { grid_->setFocus(); }

void pricelist::cell_edited(int row, int column) {
    // Lets through the name column, 0, and the price columns from 3 on.
    if (filling_ || (column != 0 && column < 3)) return;
    const bool items = mode() == SurveyMode::categories;
    xbase::Table& view = t(items ? "sprclista" : "sprclist");
    const std::uint32_t rec = grid_->item(row, 0)->data(kKeyRole).toUInt();
    view.go(rec);
    const QString text = grid_->item(row, column)->text();
    if (column == 0) {
        view.replace("fss", bytes(text));
    } else {
        QString digits = text;
        digits.remove(',');
        // Grid columns 3, 4 and 5 are the fields market1, market2 and market3, hence the 2 taken
        // off.
        view.replace("market" + std::to_string(column - 2), digits.toDouble());
    }
    view.flush();
    // Goes back to the edited record, so line_edited() finds it current even if writing moved the
    // pointer.
    view.go(rec);
    // Passes 0 for the name or 1 to 3 for the market whose price changed; the other modes make no
    // such call.
    if (mode() == SurveyMode::prices) line_edited(column == 0 ? 0 : column - 2);
}

void pricelist::mode_command() {
    try {
        switch (mode()) {
            case SurveyMode::prices:
                apply_to_base(t("prclistl").str("docno"));
                break;
            case SurveyMode::paste:
                // The lines are redrawn only if the paste reports success; the focus goes to the
                // document list either way.
                if (paste_exchange_file()) refresh_lines();
                docs_->setFocus();
                break;
            case SurveyMode::sending:
                write_exchange_file();
                break;
            case SurveyMode::categories:
                // The button is hidden in this mode, so there is nothing to run.
                break;
        }
    } catch (const std::exception& e) {
        report(e, "pricelist");
    }
}

void pricelist::print(const char* how) {
    // Without a current document there is nothing to print.
    if (t("prclistl").eof()) return;
    PrintOptions o;
    o.kind = kind_->currentIndex() == 1 ? SurveyKind::quotation : SurveyKind::survey;
    o.grouping = group_main_->isChecked()  ? Grouping::main
                 : group_sub_->isChecked() ? Grouping::sub
                                           : Grouping::all;
    o.adjusted = adjusted_->isChecked();
    // Date and weekday are taken from the boxes as they stand on screen, not from the record.
    o.survey_date = bytes(date_->text());
    o.weekday = bytes(weekday_->text());
    try {
        auto wait = printrunner::make_wait_window();
        // The last argument is a callback that shows a table file in the browse window. It opens
        // the file exclusively under the alias doprint, selects it because the browser works on
        // the selected table, and closes the alias afterwards so that the next run can use it
        // again.
        print_document(how, o, *wait, [this](const std::filesystem::path& dbf) {
            auto& areas = xbase::WorkAreas::global();
            areas.use(dbf.parent_path(), "doprint", "doprint", xbase::OpenMode::exclusive);
            areas.select("doprint");
            core::browse_selected_table(this);
            areas.close("doprint");
        });
    } catch (const std::exception& e) {
        report(e, "pricelist");
    }
}

// ---------------------------------------------------------------- closing

void pricelist::closeEvent(QCloseEvent* e) {
    // The settings are stored and the tables closed once, even if a second close event arrives. An
    // error is reported but does not keep the window open.
    if (!closing_) {
        closing_ = true;
        try {
            datastore::morva_ini_set("PriceList", "asortitem", category_.path());
            datastore::morva_ini_set("PriceList", "Check1", adjusted_->isChecked() ? "1" : "0");
            store_survey_position({x(), y()});
            close_survey_tables();
        } catch (const std::exception& ex) {
            report(ex, "pricelist");
        }
        // The pointers are dropped here as well as in the destructor, because the object outlives
        // the close for a while and open_pricelist() would otherwise raise a closed window.
        if (basedata::price_survey() == this) basedata::set_price_survey(nullptr);
        if (core::g().oprcl == this) core::g().oprcl = nullptr;
    }
    e->accept();
}

// ---------------------------------------------------------------- port

xbase::Table& pricelist::categories() { return t("asort"); }
xbase::Table& pricelist::items() {
    // The order is set on each request, since other code may have changed it on the shared table.
    // It stays in force after the caller is done.
    t("prclista").set_order("fssu");
    return t("prclista");
}
xbase::Table& pricelist::lines() {
    t("prclist").set_order("fssu");
    return t("prclist");
}
xbase::Table& pricelist::documents() { return t("prclistl"); }
bool pricelist::document_view() const { return mode() == SurveyMode::prices; }

// ---------------------------------------------------------------- opener

pricelist* open_pricelist(const core::ScreenArgs& with) {
    std::string period;
    // Only a string as the first argument counts; anything else leaves the period empty.
    if (!with.empty())
        if (const auto* s = std::get_if<std::string>(&with[0])) period = *s;
    auto& g = core::g();
    // The open window is reused: it gets the new period and comes to the front, while its
    // documents and lines stay as drawn.
    if (g.oprcl != nullptr) {
        g.oprcl->set_period(period);
        g.oprcl->show();
        g.oprcl->raise();
        return g.oprcl;
    }
    try {
        // The constructor enters the window in the globals itself, so a second call finds it
        // there. If it throws, the error is reported and the caller gets null.
        auto* w = new pricelist(period);
        w->show();
        return w;
    } catch (const std::exception& e) {
        report(e, "pricelist");
        return nullptr;
    }
}

}  // namespace ordering
