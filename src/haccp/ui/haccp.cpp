#include "haccp/ui/haccp.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/form_close.h"
#include "core/help.h"
#include "core/lbase.h"
#include "core/windows.h"
#include "haccp/items.h"
#include "haccp/ui/record_page.h"
#include "launcher/ui/tabrow.h"
#include "launcher/ui/week_view.h"
#include "platform/qtext.h"

namespace haccp::ui {

namespace {

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }

// Holds a form's busy mark for a scope, also when what runs in it raises.
struct Busy {
    bool& mark;
    explicit Busy(bool& m) : mark(m) { mark = true; }
    ~Busy() { mark = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

QPointer<haccp>& open_instance() {
    static QPointer<haccp> instance;
    return instance;
}

}  // namespace

haccp::haccp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("haccp");
    setProperty("help_topic", help_topic);
    screen_.open();
    rebuild_ = [](Screen& screen) { rebuild_items(screen); };
    build();
    // Wide enough for every page's tab: the English captions are longer.
    resize(std::max(900, pages_->tabBar()->sizeHint().width() + 24), 640);
    const Position p = screen_.position();
    const QPoint origin = core::work_area_origin();
    move(p.left_known ? p.left : origin.x(), p.top);
    apply();
}

haccp::~haccp() {
    if (!closed_) {
        store_pages();
        screen_.close(x(), y());
    }
}

void haccp::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    tabs_ = launcher::ui::make_tab_row(this);
    outer->addWidget(tabs_);

    auto* top = new QHBoxLayout;
    label_ = launcher::ui::make_week_label(this);
    top->addWidget(label_);
    // The foodstuff source, before the buttons in the Tab order too: its
    // items in the running language, the stored choice selected.
    source_ = new core::lcombobox(this);
    source_->setObjectName("Lcombobox1");
    for (const std::string& item : source_items()) source_->addItem(q(item));
    source_->setMinimumWidth(150);
    read_source(screen_);
    show_source();
    top->addWidget(source_);
    top->addStretch(1);
    back_ = new core::lcommandbutton(this);
    back_->setObjectName("Command3");
    forward_ = new core::lcommandbutton(this);
    forward_->setObjectName("Command4");
    // The preview and print of the day's HACCP log: shown, not yet offered.
    auto* preview = core::picture_button(this, QStyle::SP_FileDialogContentsView, "");
    preview->setObjectName("Command1");
    auto* print = core::picture_button(this, QStyle::SP_FileDialogDetailedView, "");
    print->setObjectName("Command2");
    for (QPushButton* b : {preview, print}) {
        b->setEnabled(false);
        top->addWidget(b);
    }
    help_ = new core::lcommandbutton(this);
    help_->setObjectName("Command5");
    help_->setText("Help");
    for (QPushButton* b : {back_, forward_, help_}) {
        b->setMinimumWidth(92);
        // Enter on a focused button presses it, as in the program's dialogs.
        b->setAutoDefault(true);
        top->addWidget(b);
    }
    outer->addLayout(top);

    model_ = new launcher::ui::WeekModel(screen_, this);
    grid_ = launcher::ui::make_week_grid(this, model_, [this](int d) { select_day(d); });
    grid_->setMinimumHeight(230);
    outer->addWidget(grid_);

    build_pages();
    outer->addWidget(pages_, 1);

    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (busy_ || closed_ || !now.isValid()) return;
                if (before.isValid() && before.column() == now.column()) return;
                if (now.column() + 1 == screen_.marked_day) return;
                select_day(now.column() + 1);
            });
    connect(tabs_, &launcher::TabRow::tab_clicked, this, [this](int n) { tab_clicked(n); });
    connect(source_, &QComboBox::activated, this, [this](int index) { source_chosen(index + 1); });
    launcher::ui::connect_week_buttons(back_, forward_, this, [this](int d) { step(d); });
    connect(help_, &QPushButton::clicked, this, [this] {
        const int page = pages_->currentIndex() + 1;
        core::open_help(page >= 1 ? page_help_topic(page) : help_topic);
    });
}

void haccp::build_pages() {
    pages_ = new QTabWidget(this);
    pages_->setObjectName("Pageframe2");
    // Every page's caption shows, in either language: the form widens to them.
    pages_->setUsesScrollButtons(false);
    pages_->setElideMode(Qt::ElideNone);
    for (int p = 1; p <= page2_count; ++p) {
        auto* page = new QWidget(pages_);
        if (is_record_page(p)) {
            // The page's settings are made now, its widgets when it is first
            // asked for: opening the screen builds one page, not thirteen.
            setup_page(p);
            auto* holder = new QVBoxLayout(page);
            holder->setContentsMargins(0, 0, 0, 0);
        } else {
            // The export page is not built yet.
            page->setEnabled(false);
        }
        page->setObjectName(QStringLiteral("Page%1").arg(p));
        page->setProperty("help_topic", page_help_topic(p));
        pages_->addTab(page, q(page_caption(p)));
    }
    connect(pages_, &QTabWidget::currentChanged, this, [this] {
        if (shown_once_ && !closed_) activate_shown_page();
    });
    // The screen rebuilt the list of the page shown: it is drawn again.
    connect(this, &haccp::items_rebuilt, this, [this] {
        if (record_page* page = record(pages_->currentIndex() + 1)) page->reload();
    });
}

record_page* haccp::record(int page) {
    if (!is_record_page(page)) return nullptr;
    record_page*& built = records_[static_cast<std::size_t>(page - 1)];
    if (built == nullptr) {
        QWidget* holder = pages_->widget(page - 1);
        built = new record_page(screen_, page, holder);
        holder->layout()->addWidget(built);
        // Shown now, not at the layout's next turn: the page is used at once.
        built->show();
    }
    return built;
}

void haccp::activate_shown_page() {
    if (busy_ || closed_) return;
    if (record_page* page = record(pages_->currentIndex() + 1)) page->activate(rebuild_);
}

void haccp::store_pages() {
    for (record_page* page : records_)
        if (page) page->store_pending();
}

void haccp::apply() {
    setWindowTitle(q(screen_.caption.empty() ? screen_caption(screen_.ctx) : screen_.caption));
    back_->setText(q(screen_.command3));
    forward_->setText(q(screen_.command4));
    label_->setText(q(screen_.label()));
    tabs_->set_tabs(screen_.ctx.tabs);
    {
        Busy busy(busy_);
        model_->reload();
        const QModelIndex cell = model_->index(0, screen_.marked_day - 1);
        if (cell.isValid()) grid_->setCurrentIndex(cell);
    }
    show_source();
    emit items_rebuilt();
}

void haccp::show_source() {
    const QSignalBlocker quiet(source_);
    source_->setCurrentIndex(valid_source(screen_.source) - 1);
}

void haccp::source_chosen(int item) {
    if (busy_ || closed_) return;
    source_changed(screen_, item);
    show_source();
    emit items_rebuilt();
}

void haccp::close_later() {
    QTimer::singleShot(0, this, [this] { close(); });
}

void haccp::tab_clicked(int n) {
    if (busy_ || closed_) return;
    {
        Busy busy(busy_);
        screen_.click_tab(n);
    }
    apply();
    if (screen_.close_now) close_later();
}

void haccp::select_day(int d) {
    if (closed_) return;
    screen_.headclick(d);
    model_->headerDataChanged(Qt::Horizontal, 0, 6);
    const QModelIndex now = grid_->currentIndex();
    if (!now.isValid() || now.column() != d - 1) {
        Busy busy(busy_);
        grid_->setCurrentIndex(model_->index(now.isValid() ? now.row() : 0, d - 1));
    }
    // The day refresh keeps the grid on the row the user is on.
    const QModelIndex kept = grid_->currentIndex();
    screen_.refresh2();
    if (kept.isValid() && grid_->currentIndex() != kept) {
        Busy busy(busy_);
        grid_->setCurrentIndex(kept);
    }
    emit items_rebuilt();
    focus_day_list();
}

void haccp::focus_day_list() {
    // After a change of day the first eight pages take the user straight to
    // the day's items; the others keep the focus where it is.
    const int shown = pages_->currentIndex() + 1;
    if (shown != screen_.activepage || shown > 8) return;
    if (record_page* page = record(shown)) page->list()->setFocus();
}

void haccp::step(int direction) {
    if (busy_ || closed_) return;
    bool ok = false;
    {
        Busy busy(busy_);
        ok = screen_.step(direction);
    }
    apply();
    if (!ok)
        close_later();
    else
        focus_day_list();
}

void haccp::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The focus back from another window: the shown page is activated again.
    if (shown_once_ && !closed_)
        core::recheck_on_activation(this, event, [this] { activate_shown_page(); });
}

void haccp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    bool ok = false;
    {
        Busy busy(busy_);
        ok = screen_.refresh();
    }
    apply();
    if (!ok) {
        close_later();
        return;
    }
    activate_shown_page();
}

void haccp::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        store_pages();
        closed_ = true;
        screen_.close(x(), y());
    }
    QWidget::closeEvent(event);
}

void haccp::keyPressEvent(QKeyEvent* event) {
    // Esc leaves the screen, as its close box does; an Enter that no
    // control took moves on as Tab does.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            focusNextChild();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

haccp* open_haccp() {
    QPointer<haccp>& open = open_instance();
    if (open) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    QWidget* parent = nullptr;
    if (auto& w = core::windows(); w.main_window) parent = w.main_window();
    auto* form = new haccp(parent);
    open = form;
    form->show();
    return form;
}

}  // namespace haccp::ui
