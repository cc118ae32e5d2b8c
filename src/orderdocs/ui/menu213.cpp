/*
 * Shows the order print screen as a dialog around screen_, which holds the chosen document, the
 * period and the options. Most user actions run as a step on screen_ through act, which reports a
 * failure and then redraws the controls and the grid from screen_, so handlers need not update
 * widgets themselves. Typing goes the other way, from a cell into the shown table or from a date
 * box into screen_, without a redraw. The flag filling_ keeps the two directions apart: while it
 * is set, cell changes come from the program and are ignored. One form is current at a time, and
 * its closing steps run once however the closing starts.
 */
#include "orderdocs/ui/menu213.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/day_key.h"
#include "core/focus_return.h"
#include "core/form_close.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "datastore/spreadsheet.h"
#include "orderdocs/bid_forms.h"
#include "orderdocs/monthly_sheet.h"
#include "orderdocs/settlement.h"
#include "orderdocs/survey_sheet.h"
#include "orderdocs/ui/webmail.h"
#include "orderdocs/use_log.h"
#include "orderdocs/webmail.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace orderdocs::ui {

namespace {

using xbase::K;

// The form deletes itself on closing; a guarded pointer turns null then, where a plain one would
// dangle.
QPointer<menu213> g_open;

constexpr const char* form_name = "menu213";
constexpr const char* olist_code = "m213";
constexpr int kWidth = 1210, kHeight = 660;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return q(K(utf8)); }
std::string cp(const QString& s) { return platform::from_qstring(s); }

xbase::Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }

void report(const std::exception& e, std::string_view where) {
    core::report_screen_error(e, where);
}

QPushButton* button(QWidget* parent, const char* caption, const char* tip) {
    auto* b = new QPushButton(qk(caption), parent);
    if (tip[0] != '\0') b->setToolTip(qk(tip));
    // In a dialog, Enter would otherwise press an auto-default button. Here Enter in a text box
    // moves the focus on, see eventFilter.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

menu213::menu213(const core::ScreenArgs& with, QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setProperty("help_topic", 2350);
    running_ = screen_.open(core::text_arg(with, 0));
    setWindowTitle(q(screen_.caption));
    // A form that could not start has no widgets. running_ keeps refresh and the closing steps
    // away from them, and open_menu213 deletes the form.
    if (!running_) return;
    core::show_toolbar(false);
    build();
    refresh();
    const auto stored = datastore::window_position(form_name);
    core::place_form(
        this, stored ? std::optional<QPoint>(QPoint(stored->left, stored->top)) : std::nullopt);
    // The captured pointer is guarded, so a call that comes after the form is gone does nothing.
    core::register_open_screen(olist_code, [self = QPointer<menu213>(this)] {
        if (self) self->close_screen();
    });
}

// An old form may be destroyed after its successor has been entered in g_open, so it clears the
// entry only when it is its own.
menu213::~menu213() {
    if (g_open == this) g_open = nullptr;
}

// Runs one user action. The redraw follows a failure too, because the step may have changed part
// of the state before it threw, and the widgets must show what screen_ now holds.
void menu213::act(const std::function<void()>& step, const char* where) {
    try {
        step();
    } catch (const std::exception& e) {
        report(e, std::string("menu213.") + where);
    }
    refresh();
}

void menu213::build() {
    resize(kWidth, kHeight);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);

    // The document, the supplier and the period.
    auto* top = new QHBoxLayout;
    documents_ = new QComboBox(this);
    documents_->setToolTip(qk("인쇄물 양식을 선택합니다."));
    auto* model = new QStandardItemModel(documents_);
    // Row n of the list is document n: the handler passes the combo index straight to
    // choose_document and refresh sets it from screen_.document. Leaving an entry out would shift
    // all that follow.
    for (std::size_t n = 0; n < documents().size(); ++n) {
        auto* item = new QStandardItem(q(item_text(n)));
        // A document whose issue has not landed is listed, not offered.
        if (!documents()[n].built) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        model->appendRow(item);
    }
    documents_->setModel(model);
    documents_->setMinimumWidth(170);
    suppliers_ = new QComboBox(this);
    suppliers_->setToolTip(qk("업체를 선택합니다."));
    suppliers_->setMinimumWidth(150);
    top->addWidget(documents_);
    top->addWidget(suppliers_);
    // Made from left to right, so that Tab follows the row.
    auto day_box = [&](QLineEdit*& box, int arrow) {
        // The start box uses arrows 0 and 1, the end box 2 and 3. The arrow handler works out the
        // box and the direction from these numbers.
        arrows_[arrow] = button(this, "◀", "");
        box = new QLineEdit(this);
        // Days are not typed: they change through the arrows or the chooser that a double click
        // asks for. The event filter installed below catches that click.
        box->setReadOnly(true);
        box->setFixedWidth(110);
        box->installEventFilter(this);
        arrows_[arrow + 1] = button(this, "▶", "");
        for (int i = 0; i < 2; ++i) arrows_[arrow + i]->setFixedWidth(26);
        top->addWidget(arrows_[arrow]);
        top->addWidget(box);
        top->addWidget(arrows_[arrow + 1]);
    };
    day_box(start_, 0);
    until_ = new QLabel("~", this);
    until_->installEventFilter(this);
    top->addWidget(until_);
    day_box(end_, 2);
    label_ = new QLabel(this);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    top->addWidget(label_);
    top->addStretch(1);
    v->addLayout(top);

    // The options, the dates and the commands.
    auto* row = new QHBoxLayout;
    weekly_ = new QRadioButton(qk("주간양식"), this);
    weekly_->setToolTip(qk("자료를 주간단위 나타냅니다."));
    monthly_ = new QRadioButton(qk("월간양식"), this);
    monthly_->setToolTip(qk("월간범위 자료를 모두보여줍니다."));
    row->addWidget(weekly_);
    row->addWidget(monthly_);
    const char* names[] = {"업체명", "금액", "전업체", "업군별"};
    const char* tips[] = {"인쇄시 업체명을 인쇄할지 여부를 지정합니다.",
                          "인쇄시 금액을 인쇄할지 여부를 지정합니다.",
                          "모든 자료를 표시할지 혹은 해당 업체자료만 표시할지 여부를 지정합니다.",
                          "자료를 업군별로 분류하여 표시할지 여부를 지정합니다."};
    // The order is fixed: supplier name, prices, all suppliers, by group. The click handler and
    // the values set in refresh use the same indexes.
    for (int i = 0; i < 4; ++i) {
        boxes_[i] = new QCheckBox(qk(names[i]), this);
        boxes_[i]->setToolTip(qk(tips[i]));
        row->addWidget(boxes_[i]);
    }
    row->addWidget(new QLabel(qk("작성.요구:"), this));
    date_ = new QLineEdit(this);
    date_->setToolTip(qk("발주서 작성일을 표시합니다."));
    date_->setFixedWidth(100);
    date_->setMaxLength(20);
    delivery_ = new QLineEdit(this);
    delivery_->setToolTip(qk("납품 요구일을 지정할 경우 표시합니다."));
    delivery_->setFixedWidth(60);
    for (QLineEdit* e : {date_, delivery_}) e->installEventFilter(this);
    row->addWidget(date_);
    row->addWidget(delivery_);
    page_ = new QLabel(this);
    row->addWidget(page_);
    row->addStretch(1);
    const char* captions[] = {"|<", "<", ">", ">|", "new", "Excel", "미리보기", "인쇄"};
    const char* command_tips[] = {
        "월간양식 페이지 이동",        "월간양식 페이지 이동",
        "월간양식 페이지 이동",        "월간양식 페이지 이동",
        "화면내용을 다시 정열합니다.", "화면의 자료를 엑셀로 보내고 엑셀창을 엽니다.",
        "인쇄 내용을 미리 봅니다.",    "인쇄합니다."};
    // The index decides the command: 0 to 3 turn pages, 4 rebuilds, 5 exports or mails, 6
    // previews, 7 prints. Captions, tips and handlers must keep this order.
    for (int i = 0; i < 8; ++i) {
        buttons_[i] = button(this, captions[i], command_tips[i]);
        if (i < 4) buttons_[i]->setFixedWidth(30);
        row->addWidget(buttons_[i]);
    }
    // A right click on these two buttons opens no menu but runs a second command, connected
    // further down.
    buttons_[5]->setContextMenuPolicy(Qt::CustomContextMenu);
    buttons_[4]->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addLayout(row);

    grid_ = new QTableWidget(this);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->installEventFilter(this);
    v->addWidget(grid_, 1);

    // The chooser's result is taken up here and not in the click that asked for it; eventFilter
    // arms this callback with expect.
    focus_ = new core::FocusReturn(this, [this](const std::string&) {
        act([this] { screen_.chooser_returned(); }, "period");
    });

    // activated, like clicked and textEdited below, is emitted for the user's actions and not for
    // values set by code. Refresh can therefore set the widgets without starting new steps.
    connect(documents_, &QComboBox::activated, this, [this](int n) {
        act([this, n] { screen_.choose_document(static_cast<std::size_t>(n)); }, "combo1");
    });
    connect(suppliers_, &QComboBox::activated, this, [this](int n) {
        // Each entry carries its record number in huncstmr1, so the sorting of the list has no
        // bearing on which supplier is chosen.
        const auto rec = suppliers_->itemData(n).toULongLong();
        act([this, rec] { screen_.choose_supplier(static_cast<std::uint32_t>(rec)); }, "combo2");
    });
    for (int i = 0; i < 4; ++i) {
        connect(boxes_[i], &QCheckBox::clicked, this, [this, i](bool on) {
            OrderPrint& b = screen_.boxes;
            bool rebuild = true;
            if (i == 0) {
                b.supplier_name = on;
                // The survey sheet, for one, writes the supplier's name only into rows that it
                // adds when prices are on; without prices a rebuild for the name would change
                // nothing there.
                rebuild = b.prices;
            } else if (i == 1) {
                // The prices digit follows the box at once; the sheet waits
                // for the next build.
                b.prices = on;
                rebuild = false;
            } else if (i == 2) {
                b.all_suppliers = on;
            } else {
                b.by_group = on;
            }
            // boxes_changed is called even without a rebuild, so screen_ learns of every box.
            act([this, rebuild] { screen_.boxes_changed(rebuild); }, "check");
            // The settlement's "List" box asks for the rebuild.
            if (i == 1 && screen_.document == settlement) buttons_[4]->click();
        });
    }
    for (int i = 0; i < 4; ++i) {
        connect(buttons_[i], &QPushButton::clicked, this,
                [this, i] { act([this, i] { screen_.move_page(i); }, "page"); });
    }
    // Arrows 0 and 1 move the start a day back and forward, 2 and 3 the end: i = 2 gives the end
    // box and -1.
    for (int i = 0; i < 4; ++i) {
        connect(arrows_[i], &QPushButton::clicked, this, [this, i] {
            act([this, i] { screen_.move_day(i < 2, i % 2 == 0 ? -1 : 1); }, "arrow");
        });
    }
    connect(weekly_, &QRadioButton::clicked, this,
            [this] { act([this] { screen_.set_option(1); }, "option"); });
    connect(monthly_, &QRadioButton::clicked, this,
            [this] { act([this] { screen_.set_option(2); }, "option"); });
    // The text goes into screen_ without act. A redraw at each key would set the box's text again
    // and throw the cursor to its end.
    connect(date_, &QLineEdit::textEdited, this,
            [this](const QString& s) { screen_.date_box = cp(s); });
    connect(delivery_, &QLineEdit::textEdited, this,
            [this](const QString& s) { screen_.delivery_box = cp(s); });
    connect(buttons_[4], &QPushButton::clicked, this, [this] {
        // The survey sheet asks its own question inside rebuild_previous_prices, so the general
        // one below is left out for it.
        if (screen_.document == survey_sheet) {
            act([this] { rebuild_previous_prices(screen_.boxes); }, "new");
            return;
        }
        if (platform::message_box("화면의 자료를 지우고 다시 작성합니다.", "morva95",
                                  platform::Buttons::ok_cancel, platform::Icon::question,
                                  platform::Answer::cancel) == platform::Answer::ok)
            act([this] { screen_.regrid1(); }, "new");
    });
    // A right click redraws from the present data, without a question and without a rebuild.
    connect(buttons_[4], &QWidget::customContextMenuRequested, this, [this] { refresh(); });
    connect(buttons_[5], &QPushButton::clicked, this, [this] {
        if (screen_.document == webmail_data) {
            // act catches a failure of prepare_webmail, and ready then stays false, so the mail
            // window opens only over data that was prepared.
            bool ready = false;
            act([this, &ready] { ready = screen_.prepare_webmail(); }, "excel");
            if (ready) open_webmail(screen_.basedata);
            return;
        }
        act([this] { screen_.export_sheet(); }, "excel");
    });
    // For the e-mail document this button opens the mail window, so there is no spreadsheet
    // program to choose.
    connect(buttons_[5], &QWidget::customContextMenuRequested, this, [this] {
        if (screen_.document == webmail_data) return;
        act([] { datastore::choose_spreadsheet_program(); }, "excel");
    });
    connect(buttons_[6], &QPushButton::clicked, this,
            [this] { act([this] { screen_.print(PrintMode::preview); }, "preview"); });
    connect(buttons_[7], &QPushButton::clicked, this,
            [this] { act([this] { screen_.print(PrintMode::print); }, "print"); });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || screen_.repdbf.empty()) return;
        const auto rec = item->data(Qt::UserRole).toULongLong();
        // store_cell gets columns counted from 1, while the grid and the table's fields count from
        // 0.
        const int column = item->column() + 1;
        const std::string header = cp(grid_->horizontalHeaderItem(item->column())->text());
        const std::string text = cp(item->text());
        // Errors inside the grid are not shown.
        try {
            xbase::Table& shown = t(screen_.repdbf);
            shown.go(static_cast<std::uint32_t>(rec));
            // A record number that no longer leads to a record leaves nothing to write to.
            if (shown.eof()) return;
            core::put_text(shown, shown.field(item->column()).name, text);
            shown.flush();
            // Reached only after the table has taken the text: when that write throws, the edit is
            // not passed on.
            screen_.store_cell(column, header, text);
        } catch (const std::exception&) {
        }
    });
}

void menu213::refresh() {
    // Widgets exist only on a running form, and closed_ is set before screen_.close(), so no later
    // redraw reads the tables.
    if (!running_ || closed_) return;
    filling_ = true;
    PrintScreen& s = screen_;
    documents_->setCurrentIndex(static_cast<int>(s.document));
    suppliers_->clear();
    xbase::Table& scope = t("huncstmr1");
    // The chosen supplier is the current record of the table itself. Filling the list walks
    // through all records, so the order and the record must be put back, or a redraw would change
    // the choice.
    const std::uint32_t current = scope.recno();
    {
        const std::string saved = scope.order();
        scope.set_order("ctn1");
        for (scope.go_top(); !scope.eof(); scope.skip(1)) {
            suppliers_->addItem(q(xbase::rtrim(scope.str("ctname1"))),
                                static_cast<qulonglong>(scope.recno()));
            if (scope.recno() == current) suppliers_->setCurrentIndex(suppliers_->count() - 1);
        }
        scope.set_order(saved);
        scope.go(current);
    }
    start_->setText(q(s.start_box));
    end_->setText(q(s.end_box));
    label_->setText(q(s.label));
    date_->setText(q(s.date_box));
    delivery_->setText(q(s.delivery_box));
    const bool weekly = s.weekly();
    weekly_->setChecked(s.option == 1);
    monthly_->setChecked(s.option == 2);
    // The settlement uses the same two radio buttons and the prices box for other choices: options
    // 1 and 2 then mean by supplier and by goods, and the box asks for the detailed list.
    const bool settle = s.document == settlement;
    weekly_->setText(qk(settle ? "업체별" : "주간양식"));
    weekly_->setToolTip(
        qk(settle ? "결산서를 업체별로 분류하여 나타냅니다." : "자료를 주간단위 나타냅니다."));
    monthly_->setText(qk(settle ? "물품별" : "월간양식"));
    monthly_->setToolTip(qk(settle ? "결산서를 물품기준으로 분류하여 나타냅니다."
                                   : "월간범위 자료를 모두보여줍니다."));
    boxes_[1]->setText(qk(settle ? "List" : "금액"));
    boxes_[1]->setToolTip(qk(settle ? "결산서에 상세내역을 인쇄할지 여부를 지정합니다."
                                    : "인쇄시 금액을 인쇄할지 여부를 지정합니다."));
    // The logs are of one day: no end, no week or month.
    const bool log = is_log(s.document);
    const bool monthly = s.document == monthly_sheet;
    weekly_->setVisible(!weekly && !monthly && !log);
    monthly_->setVisible(!weekly && !monthly && !log);
    for (QWidget* w : {static_cast<QWidget*>(until_), static_cast<QWidget*>(end_),
                       static_cast<QWidget*>(arrows_[2]), static_cast<QWidget*>(arrows_[3])})
        w->setVisible(!log);
    delivery_->setVisible(monthly || s.document == landscape_bid_form ||
                          s.document == portrait_bid_form);
    page_->setVisible(monthly);
    page_->setText(QString::fromStdString(page_text(s.page1, s.page2)));
    for (int i = 0; i < 4; ++i) buttons_[i]->setEnabled(monthly);
    const bool values[] = {s.boxes.supplier_name, s.boxes.prices, s.boxes.all_suppliers,
                           s.boxes.by_group};
    for (int i = 0; i < 4; ++i) boxes_[i]->setChecked(values[i]);
    boxes_[3]->setVisible(s.by_group_shown);
    const bool mail = s.document == webmail_data;
    buttons_[5]->setText(mail ? QStringLiteral("E-Mail") : QStringLiteral("Excel"));
    buttons_[5]->setIcon(mail ? mail_picture() : QIcon());
    buttons_[5]->setToolTip(qk(mail
                                   ? "화면의 자료를 E-Mail용 Data형식으로 바꾸고 E-mail창을 엽니다."
                                   : "화면의 자료를 엑셀로 보내고 엑셀창을 엽니다."));
    fill_grid();
    filling_ = false;
}

void menu213::fill_grid() {
    grid_->clear();
    grid_->setRowCount(0);
    // Without a table the grid stays empty, and edits and added rows are refused by the same test.
    if (screen_.repdbf.empty()) return;
    xbase::Table& shown = t(screen_.repdbf);
    // The row table of the bid form shows its printed columns, the
    // supplier's short name last; the key columns stay hidden.
    auto fields = shown.fields();
    // The logs show their printed columns; the key, note and cost stay behind.
    // The e-mail data kind shows every field of its table.
    const std::size_t columns = screen_.document == webmail_data ? fields.size()
                                : screen_.repdbf == "sfrep14"    ? 9
                                : screen_.repdbf == "sfrep13"    ? 16
                                : screen_.repdbf == "mdn2"       ? 10
                                : screen_.repdbf == "sfrep172"   ? 10
                                                                 : fields.size();
    // Cutting from the right keeps grid column c equal to field c, which the cell handler relies
    // on to find the field. A table with fewer fields than the limit keeps them all.
    if (fields.size() > columns) fields.resize(columns);
    const bool monthly = screen_.repdbf == "mdn2";
    grid_->setColumnCount(static_cast<int>(fields.size()));
    QFont font = grid_->font();
    font.setFamilies({qk("굴림"), QStringLiteral("NanumGothic")});
    grid_->setFont(font);
    QStringList headers;
    for (const auto& f : fields) headers << q(grid_header(f.name));
    // The day columns: the weekday and the date of each day of the period.
    if (screen_.weekly()) {
        // The day keys are year, month and day as digits, so comparing the text compares the
        // dates. An empty key sorts before any other and would pass the comparison, hence the
        // separate test.
        for (std::string day = screen_.ymd1; !day.empty() && day <= screen_.ymd7;
             day = add_days(day, 1)) {
            const int wd = weekday_of(day);
            // Weekday 1 goes to index 3, the fourth column. A key ending in 0305 is shown as
            // 03/05.
            headers[2 + wd] = q(std::string(xbase::rtrim(core::ymdc().lymdc3(wd))) + "(" +
                                day.substr(4, 2) + "/" + day.substr(6, 2) + ")");
        }
    }
    // The monthly sheet: the dates, then the page's foodstuffs.
    if (monthly) {
        headers[0] = qk("날짜");
        // Column c takes name c - 1 of the page. When a page has fewer than nine foodstuffs, the
        // remaining columns get an empty title in place of the field name.
        for (int c = 1; c < 10; ++c)
            headers[c] = q(xbase::rtrim(screen_.page_headers.size() >= static_cast<std::size_t>(c)
                                            ? screen_.page_headers[static_cast<std::size_t>(c - 1)]
                                            : std::string()));
    }
    grid_->setHorizontalHeaderLabels(headers);
    // Seven pixels a byte, and never less than the header and the widest
    // text it shows.
    const QFontMetrics metrics(font);
    // A field 10 bytes wide starts at 70 pixels; a header that measures 80 raises it to 92 with
    // the margin of 12. Longer cell texts widen it further in the row loop.
    std::vector<int> widths(fields.size());
    for (std::size_t c = 0; c < fields.size(); ++c)
        widths[c] = std::max(7 * fields[c].width,
                             metrics.horizontalAdvance(headers[static_cast<int>(c)]) + 12);
    // In record order a row just added stands last, which is where Shift+Down expects it.
    const std::string saved = shown.order();
    shown.set_order("");
    int row = 0;
    for (shown.go_top(); !shown.eof(); shown.skip(1), ++row) {
        grid_->insertRow(row);
        QColor colour(Qt::white);
        if (monthly)
            colour = weekday_of(core::day_key(shown)) == 1 ? QColor(255, 128, 128)
                                                           : QColor(255, 255, 128);
        for (std::size_t c = 0; c < fields.size(); ++c) {
            auto* item = new QTableWidgetItem(q(xbase::rtrim(shown.str(static_cast<int>(c)))));
            // Every cell carries its record number, so an edit finds its record without relying on
            // the position of the row.
            item->setData(Qt::UserRole, static_cast<qulonglong>(shown.recno()));
            item->setBackground(colour);
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(item->text()) + 12);
            grid_->setItem(row, static_cast<int>(c), item);
        }
    }
    for (std::size_t c = 0; c < fields.size(); ++c)
        grid_->setColumnWidth(static_cast<int>(c), widths[c]);
    // The survey sheet shows its first 7 columns: the key fields behind
    // them are not for typing.
    for (std::size_t c = 0; c < fields.size(); ++c)
        grid_->setColumnHidden(static_cast<int>(c), screen_.repdbf == "sfrep16" && c >= 7);
    // The order is given back because the table is shared with the code behind screen_, which may
    // depend on it.
    shown.set_order(saved);
    shown.go_top();
}

bool menu213::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick && (watched == start_ || watched == end_)) {
        const bool start = watched == start_;
        act(
            [this, start] {
                // The return is awaited only when the request was accepted; otherwise no chooser
                // result would follow.
                if (screen_.request_chooser(start)) focus_->expect("2");
            },
            "period");
        return true;
    }
    // A single press on the "~" asks for the same chooser as a double click on the start box.
    if (e->type() == QEvent::MouseButtonPress && watched == until_) {
        act(
            [this] {
                if (screen_.request_chooser(true)) focus_->expect("2");
            },
            "period");
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter works like Tab in the text boxes. In the grid it is left to the table widget.
        if (enter && watched != grid_) {
            focusNextChild();
            return true;
        }
        // Shift+Down in the first two columns moves down and, from the last row, adds a record.
        // With 5 rows and row 4 current, next is 5: a record is appended, the grid is refilled to
        // 6 rows and row 5 becomes current. If appending fails there are still 5 rows, and the
        // lower bound below keeps the cursor on row 4.
        if (watched == grid_ && k->key() == Qt::Key_Down && (k->modifiers() & Qt::ShiftModifier) &&
            grid_->currentColumn() <= 1 && !screen_.repdbf.empty()) {
            const int column = grid_->currentColumn();
            const int next = grid_->currentRow() + 1;
            if (next >= grid_->rowCount()) {
                try {
                    xbase::Table& shown = t(screen_.repdbf);
                    shown.append_blank();
                    shown.flush();
                } catch (const std::exception&) {
                }
                // fill_grid does not set the flag itself. Without it, each cell put into the grid
                // would be taken for typing and written back to the table.
                filling_ = true;
                fill_grid();
                filling_ = false;
            }
            grid_->setCurrentCell(std::min(next, grid_->rowCount() - 1), column);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Escape ends up here. Going through close_screen stores the position and closes screen_ before
// the window disappears.
void menu213::reject() { close_screen(); }

void menu213::closeEvent(QCloseEvent* e) {
    // closing_ tells the user's closing from the close() call at the end of close_screen, which
    // arrives here with the flag already set.
    core::defer_close(this, e, closing_, [this] { close_screen(); });
}

// The order matters: closing_ blocks a second entry, the position is read while the window still
// stands, and closed_ makes the form count as gone before screen_ closes. A failure in either step
// is caught, so the window closes all the same.
void menu213::close_screen() {
    if (closed_ || closing_) return;
    closing_ = true;
    try {
        if (running_) datastore::store_window_position(form_name, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    closed_ = true;
    if (running_) {
        core::forget_open_screen(olist_code);
        try {
            screen_.close();
        } catch (const std::exception& e) {
            report(e, "menu213.unload");
        }
    }
    // Comes last, because closing lets Qt delete the form.
    close();
}

menu213* open_menu213(const core::ScreenArgs& with) {
    // The old form must have closed its screen before the new one is built, since a screen that
    // still holds the tables makes the new one refuse to start.
    if (current_menu213()) g_open->close_screen();
    auto* form = core::build_form<menu213>(with, olist_code, "menu213.load");
    if (!form) return nullptr;
    // This form was never shown, so no closing would delete it.
    if (!form->running()) {
        // Another order print screen holds the tables: this one goes.
        delete form;
        return nullptr;
    }
    g_open = form;
    core::show_form(form, form->document_box());
    return form;
}

// A closed form can exist a little longer until Qt deletes it, so the pointer alone does not prove
// that the screen is open.
menu213* current_menu213() { return g_open && !g_open->closed() ? g_open.data() : nullptr; }

}  // namespace orderdocs::ui
