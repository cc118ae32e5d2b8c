/*
 * Builds the login form's widgets and connects them to the login logic, which sits in free
 * functions outside the class. Show, a pick in a list, the entry panel's OK and loginok each yield
 * a LoginContext, and apply carries it to the main window's title, the blinking button, the
 * refused-folder message and the focus. The form at work is the one in core::g().llogin, and a
 * replacement takes that place before the old form is destroyed. While the program writes to the
 * widgets, updating_ keeps their signals from being taken for the user's input. OK ends in a
 * refusal, the main menu or a set-up run.
 */
#include "shell/loginpicture.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "core/globals.h"
#include "core/journal.h"
#include "core/utility.h"
#include "datastore/sfdtin3.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "platform/qtext.h"
#include "core/lbase.h"
#include "shell/mainmenu.h"
#include "shell/splash.h"
#include "shell/toolbar1.h"
#include "shell/update_notice.h"
#include "shell/windows.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace shell {

namespace fs = std::filesystem;
using platform::to_qstring;
using xbase::K;

namespace {

// The language is read at the call, so a text already on a widget follows a change of clanguage
// only when it is set again, as show does through set_captions.
QString login_text(const char* screen, const char* keyword, const char* english,
                   const char* korean) {
    return platform::field_text(
        core::changedefine(screen, keyword, english, K(korean), core::g().clanguage));
}

// A label whose click runs an action.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty; a click then does only what a plain label does.
    std::function<void()> clicked;

protected:
    // Runs on the press, not the release, and for whichever mouse button was used.
    void mousePressEvent(QMouseEvent* event) override {
        if (clicked) clicked();
        QLabel::mousePressEvent(event);
    }
};

// Rows go in by the order of list.entries, so a row's index in the box is also its index in the
// list; pick relies on this when it hands the index back. A selected of -1 leaves the box without
// a choice.
void fill_combo(QComboBox* box, const LoginList& list) {
    box->clear();
    for (const auto& e : list.entries) box->addItem(platform::field_text(e.name));
    box->setCurrentIndex(list.selected);
}

}  // namespace

namespace {

loginpicture* new_login_form() {
    auto& gl = core::g();
    if (gl.llogin) {
        loginpicture* old = gl.llogin;
        // Cleared before the old form goes: its destructor runs later and must find a pointer that
        // is not its own, or it would wipe out the new form's entry.
        gl.llogin = nullptr;
        old->QDialog::hide();
        // The old form may be on the call stack (its OK ran the set-up run).
        old->deleteLater();
    }
    // The hook may be unset or give no window; the form is then a top-level window without a
    // parent.
    QWidget* parent = windows().main_window ? windows().main_window() : nullptr;
    gl.llogin = new loginpicture(parent);
    return gl.llogin;
}

}  // namespace

// Of the ways to get a form, this one alone sends the update request; a form made by
// replace_login_form, or one merely shown again, does not. The call to show is the class's own,
// which also fills the lists.
void create_login_form() {
    loginpicture* form = new_login_form();
    form->show();
    form->send_update_request();
}

void replace_login_form() { new_login_form(); }

void show_login_form() {
    if (core::g().llogin)
        core::g().llogin->show();
    else
        create_login_form();
}

// Leaves the lists empty and the language-dependent captions unset; show supplies both, so a form
// made but not yet shown needs no configuration table.
loginpicture::loginpicture(QWidget* parent) : QDialog(parent) {
    setObjectName("loginpicture");
    setWindowTitle("Login");
    // A title and nothing else: no close, maximise or minimise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    // Modeless, so showing the form does not block the caller and the main window's bar stays
    // usable beside it.
    setModal(false);
    const fs::path bitmaps_folder = platform::program_folder() / "bitmaps";
    const QString bitmaps = QString::fromStdString(bitmaps_folder.string());
    // Missing pictures are not handed to the image reader (see splash.h).
    const bool icon_file = picture_may_exist(bitmaps_folder / "tlvlogo1.ico");
    setWindowIcon(icon_file ? QIcon(bitmaps + "/tlvlogo1.ico") : QIcon());

    auto* grid = new QGridLayout;
    auto row = [&](int r, QLabel*& label, QComboBox*& box, QPushButton** button) {
        label = new QLabel(this);
        box = new QComboBox(this);
        box->setMinimumWidth(190);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r, 1);
        if (button) {
            *button = new QPushButton("new", this);
            (*button)->setFixedWidth(48);
            grid->addWidget(*button, r, 2);
        }
    };
    // The rows follow the path tree, not the numbers in the names: institution, hall, line, meal
    // time, then the term. The levels 1 to 5 connected further down use the same order.
    row(0, Llabel1, LCombobox1, &Command3);
    row(1, Llabel4, LCombobox4, &Command5);
    row(2, Llabel5, LCombobox5, &Command6);
    row(3, Llabel6, LCombobox6, &Command7);
    row(4, Llabel2, LCombobox2, &Command4);

    cmdok = new QPushButton(this);
    cmdok->setDefault(true);

    // The entry panel.
    panel_frame = new QWidget(this);
    auto* pg = new QGridLayout(panel_frame);
    pg->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel("New Item", panel_frame);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Text1 = new QLineEdit(panel_frame);
    Text1->setToolTip(to_qstring(K("등록 Full Name")));
    Text2 = new QLineEdit(panel_frame);
    Text2->setToolTip(to_qstring(K("경로(자동기록됨)")));
    Spinner1 = new QSpinBox(panel_frame);
    // The same range as EntryPanel::meals; a value outside it would be clamped by the spin box and
    // no longer match the panel.
    Spinner1->setRange(1, 9);
    Spinner1->setToolTip(to_qstring(K("배식회수/일")));
    Label4 = new QLabel(panel_frame);
    Combo1 = new QComboBox(panel_frame);
    Combo1->setToolTip(to_qstring(K("급식 대상")));
    Command1 = new QPushButton(panel_frame);
    Command2 = new QPushButton(panel_frame);
    // Name and folder hold 20 bytes each and show them whole; one above the
    // other, they fit the width of the lists.
    for (QLineEdit* box : {Text1, Text2}) {
        core::fit_to_bytes(box, 20);
        core::leave_by_enter(box);
    }
    pg->addWidget(Label1, 0, 0, 1, 4);
    pg->addWidget(Text1, 1, 0, 1, 4);
    pg->addWidget(Text2, 2, 0, 1, 4);
    pg->addWidget(Spinner1, 3, 0);
    pg->addWidget(Label4, 3, 1);
    pg->addWidget(Combo1, 3, 2, 1, 2);
    pg->addWidget(Command1, 4, 2);
    pg->addWidget(Command2, 4, 3);
    pg->setColumnStretch(1, 1);
    panel_frame->hide();

    imgphoto = new QLabel(this);
    imgphoto->setFixedSize(150, 190);
    imgphoto->setScaledContents(true);
    imgphoto->setFrameShape(QFrame::StyledPanel);
    const QPixmap picture = picture_may_exist(bitmaps_folder / "morvalg.jpg")
                                ? QPixmap(bitmaps + "/morvalg.jpg")
                                : QPixmap();
    if (!picture.isNull()) imgphoto->setPixmap(picture);
    imgphoto->setToolTip(to_qstring(K("각 항목 9개 까지 등록 가능")) + "\n" +
                         to_qstring(K("일반적인 경우(초등학교)는 사용자 항목만 기록")));

    Label2 = new QLabel(QString("Tel ") + maker_phone, this);
    Label2->setToolTip(to_qstring(K("탈빅컴퓨터에 전화를 겁니다.")));
    auto* mail = new ClickLabel(QString(maker_mail), this);
    // The label owns this function, so the captured pointer cannot outlive the label.
    mail->clicked = [mail] { platform::open_url("mailto:" + mail->text().toStdString()); };
    Label3 = mail;
    Label3->setToolTip(to_qstring(K("탈빅컴퓨터에 E-Mail을 보냅니다.")));
    Label5 = new QLabel(QString(maker_web), this);
    Label5->setToolTip(to_qstring(K("탈빅컴퓨터 홈페이지")));
    // The edition shown is the modification date of the executable file, so copying the program
    // without keeping file times changes it.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    Label7 = new QLabel(program.lastModified().toString("yyyy.MM.dd") + to_qstring(K(" 판")), this);

    auto* right = new QVBoxLayout;
    right->addLayout(grid);
    right->addWidget(panel_frame);
    auto* ok_row = new QHBoxLayout;
    ok_row->addStretch();
    ok_row->addWidget(cmdok);
    right->addLayout(ok_row);
    right->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(imgphoto);
    left->addWidget(Label7);
    left->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label2);
    bottom->addStretch();
    bottom->addWidget(Label3);
    bottom->addStretch();
    bottom->addWidget(Label5);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(bottom);
    // The size follows the contents, and the user cannot change it: the
    // panel's rows come and go with the panel.
    main->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = new QTimer(this);
    // One colour change each 200 ms, so a full blue-green-blue turn takes 400 ms. The timer does
    // not run until apply starts it.
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] { blink(); });

    // activated is sent for a choice by the user, even of the row already selected, and not for
    // setCurrentIndex. The level is captured by value because this helper's arguments are gone
    // when the signal arrives.
    auto on_pick = [this](QComboBox* box, int level) {
        connect(box, &QComboBox::activated, this, [this, level](int index) {
            if (!updating_) pick(level, index);
        });
    };
    on_pick(LCombobox1, 1);
    on_pick(LCombobox4, 2);
    on_pick(LCombobox5, 3);
    on_pick(LCombobox6, 4);
    on_pick(LCombobox2, 5);
    connect(cmdok, &QPushButton::clicked, this, [this] { cmdok_click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { new_entry(EntryKind::institution); });
    connect(Command4, &QPushButton::clicked, this, [this] { new_entry(EntryKind::term); });
    connect(Command5, &QPushButton::clicked, this, [this] { new_entry(EntryKind::hall); });
    connect(Command6, &QPushButton::clicked, this, [this] { new_entry(EntryKind::line); });
    connect(Command7, &QPushButton::clicked, this, [this] { new_entry(EntryKind::meal); });
    connect(Command1, &QPushButton::clicked, this, [this] { panel_ok(); });
    connect(Command2, &QPushButton::clicked, this, [this] { panel_cancel(); });
    // textEdited is not sent for setText, so neither the cut below nor panel_to_widgets calls this
    // handler again. The limit counts bytes: a Korean syllable takes two in CP949, so ten of them
    // fill the box.
    connect(Text1, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString cut = platform::cut_to_bytes(text, 20);
        if (cut != text) Text1->setText(cut);
        // The name must be in the panel before name_changed, which works from the panel alone;
        // panel_to_widgets then shows what it proposed.
        panel_.name = platform::to_field(typed_name(), 20);
        name_changed(panel_);
        panel_to_widgets();
    });
    // Stores the folder without calling name_changed, so typing here leaves the name, user type
    // and meals as they are.
    connect(Text2, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString cut = platform::cut_to_bytes(text, 20);
        if (cut != text) Text2->setText(cut);
        panel_.folder = platform::to_field(cut, 20);
    });
    // Unlike textEdited, valueChanged is also sent for a setValue by the program, hence the check
    // of updating_.
    connect(Spinner1, &QSpinBox::valueChanged, this, [this](int value) {
        if (!updating_) panel_.meals = value;
    });
    // Rows count from 0 and user types from 1: the first row is type 1, the seventh type 7.
    connect(Combo1, &QComboBox::activated, this,
            [this](int index) { panel_.user_type = index + 1; });
}

// A form replaced by new_login_form is destroyed after its successor is in place, so the pointer
// is cleared only if it still names this form.
loginpicture::~loginpicture() {
    if (core::g().llogin == this) core::g().llogin = nullptr;
}

// QDialog's handling of Esc ends here, and the base version would hide the form.
void loginpicture::reject() {}

void loginpicture::closeEvent(QCloseEvent* event) {
    // The window system's close (its close box, Alt+F4) is refused; the
    // program's own close, at the end of the run or before a set-up run,
    // is not.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    // Accepted directly, not through QDialog::closeEvent: that one calls reject, finds the form
    // still visible because reject does nothing, and refuses the close.
    event->accept();
}

void loginpicture::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Some window managers draw a minimise box whatever the form asks for;
    // nothing in the program could bring a minimised login back.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            // This runs after the state change has been handled, by which time the window may
            // already be back. QDialog::show is named because the class's own show would rebuild
            // the lists and run the login steps again.
            if (!isMinimized()) return;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            QDialog::show();
            raise();
            activateWindow();
        });
}

// For instance, an untouched mask of the form 99-99 reads as "-", which must count as no name;
// once a digit is typed the text is returned as it stands, literals included.
QString loginpicture::typed_name() const {
    // A masked box that holds no digit yet holds only the mask's literals.
    const QString text = Text1->text();
    if (!Text1->inputMask().isEmpty() && !text.contains(QRegularExpression("[0-9]"))) return {};
    return text;
}

void loginpicture::set_captions() {
    Llabel1->setText(to_qstring(K("사용자(단체)명")));
    Llabel4->setText(login_text("login", "label4-caption", "Dining Hall", "식당"));
    Llabel5->setText(login_text("login", "label5-caption", "Lane", "Lane"));
    Llabel6->setText(login_text("login", "label6-caption", "MealTime", "식때"));
    Llabel2->setText(login_text("login", "label2-caption", "AccountTerm", "회계기간"));
    cmdok->setText(login_text("common", "ok", "OK", "확인"));
    Command4->setToolTip(to_qstring(K("회계기간 등록")));
    Command5->setToolTip(to_qstring(K("식당등록(여러개의 식당을 운용하는 경우)")));
    Command6->setToolTip(to_qstring(K("Lane등록(식당안에 메뉴가 다른 배식구를 운용할때)")));
    Command7->setToolTip(to_qstring(K("식때등록(하루 2끼 이상 배식하는 경우)")));
    Label4->setText(platform::field_text(meals_label()));
    Command1->setText(login_text("common", "ok", "OK", "확인"));
    Command2->setText(login_text("common", "cancel", "Cancel", "취소"));
}

// The tooltip is set before login_show because it does not depend on the configuration. When
// login_show fails, captions and lists stay as they were, but the form still becomes visible.
void loginpicture::show() {
    if (windows().install_begin_menu) windows().install_begin_menu();
    Command3->setToolTip(
        login_text("login", "new1-tip", "Write name of use-organ", "사용 기관명 등록"));
    LoginContext context;
    if (login_show(lists_, context)) {
        set_captions();
        refill_combos();
        apply(context);
    }
    QDialog::show();
    raise();
}

// All five boxes are refilled together, since a change at one level can change the entries and
// selections of others.
void loginpicture::refill_combos() {
    updating_ = true;
    fill_combo(LCombobox1, lists_.institution);
    fill_combo(LCombobox4, lists_.hall);
    fill_combo(LCombobox5, lists_.line);
    fill_combo(LCombobox6, lists_.meal);
    fill_combo(LCombobox2, lists_.term);
    updating_ = false;
}

void loginpicture::apply(const LoginContext& context) {
    if (windows().main_window)
        if (QMainWindow* w = windows().main_window())
            w->setWindowTitle(to_qstring(context.caption));
    if (context.blink) {
        // Starting a running timer would begin its interval anew, so frequent calls could hold
        // back the blinking.
        if (!Timer1->isActive()) Timer1->start();
    } else {
        Timer1->stop();
        blink_green_ = false;
        Command3->setStyleSheet("color: blue;");
    }
    // Kept after the message, so that cmdok_click can name the folder again if the user presses OK
    // without choosing another. An empty text means nothing was refused.
    refused_ = context.refused;
    if (!context.refused.empty())
        platform::message_box(refused_folder_text(context.refused), "morva95",
                              platform::Buttons::ok, platform::Icon::exclamation);
    cmdok->setFocus();
}

bool loginpicture::blinking() const { return Timer1->isActive(); }

// The state is set before sending, because the answer is judged by what timer_comment returns when
// it arrives, not by a copy taken now.
void loginpicture::send_update_request() {
    const UpdateRequest request = update_request();
    set_timer_comment(request.state);
    // The job is a child of the form: a form that goes takes its request along.
    shell::send_update_request(this, request.number, [this] { return timer_comment(); });
}

void loginpicture::blink() {
    blink_green_ = !blink_green_;
    Command3->setStyleSheet(blink_green_ ? "color: green;" : "color: blue;");
}

void loginpicture::loginok() {
    if (tables_open()) apply(shell::loginok(lists_));
}

bool loginpicture::tables_open() {
    // Without lconfig (Show found no configuration) there is nothing to pick.
    return xbase::WorkAreas::global().used("lconfig");
}

// The index is a row of the box and so of the matching list. The lists are refilled before apply,
// so that its message box appears over boxes that already show the new state.
void loginpicture::pick(int level, int index) {
    if (!tables_open()) return;
    const LoginContext context =
        level == 5 ? pick_term(lists_, index) : pick_level(lists_, level, index);
    refill_combos();
    apply(context);
}

// Covers OK, the new buttons and the lists; the panel's own widgets are left alone.
void loginpicture::set_enabled_all(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{cmdok, Command3, Command4, Command5, Command6,
                                                      Command7, LCombobox1, LCombobox2, LCombobox4,
                                                      LCombobox5, LCombobox6})
        w->setEnabled(enabled);
}

void loginpicture::cmdok_click() {
    // A refused login leaves the form open and enabled, so the user can pick another entry at
    // once.
    const LoginNext next = login_complete();
    if (next == LoginNext::refused) {
        platform::message_box(refused_folder_text(refused_), "morva95", platform::Buttons::ok,
                              platform::Icon::exclamation);
        return;
    }
    if (next == LoginNext::main_menu) {
        // A closing the last run did not finish is finished first.
        core::finish_unfinished();
        install_main_menu();
        fill_toolbar_boxes();
        QDialog::hide();
        return;
    }
    // A work path or term used for the first time: the set-up run builds its
    // tables, and its closing shows a new login form.
    set_enabled_all(false);
    QDialog::hide();
    // After a normal return this form stays hidden and disabled; only a failure brings it back,
    // with the controls enabled again first.
    try {
        datastore::run_setup(4);
    } catch (const std::exception&) {
        // The set-up form has reported it; unless its closing put a new
        // login form up, the user is brought back to this one.
        if (core::g().llogin == this) {
            set_enabled_all(true);
            show();
        }
    }
}

// The panel and the form's OK are never shown together, so the two OK buttons cannot be confused.
// The kind decides the rows, so open_panel must have run first.
void loginpicture::show_panel(bool shown) {
    panel_frame->setVisible(shown);
    cmdok->setVisible(!shown);
    if (!shown) return;
    // An institution shows the meals and the user type, a hall or line only the meals, a term or
    // meal time neither.
    const bool several = panel_.kind == EntryKind::institution || panel_.kind == EntryKind::hall ||
                         panel_.kind == EntryKind::line;
    Spinner1->setVisible(several);
    Label4->setVisible(several);
    Combo1->setVisible(panel_.kind == EntryKind::institution);
    Text1->setFocus();
    // A masked box takes the first keys at its first place to fill, not
    // past its literals.
    if (!Text1->inputMask().isEmpty()) Text1->setCursorPosition(0);
}

void loginpicture::panel_to_widgets() {
    updating_ = true;
    Label1->setText(platform::field_text(panel_.heading));
    // Setting the text would move the cursor to the end, so it is written only on a real
    // difference. With "abc" typed and the name held as "abc" padded to 20 bytes, the second test
    // finds them equal and the box is left alone.
    if (Text1->text() != platform::field_text(panel_.name) &&
        platform::to_field(Text1->text(), 20) != panel_.name)
        Text1->setText(platform::field_text(panel_.name));
    Text2->setText(platform::field_text(panel_.folder));
    Spinner1->setValue(panel_.meals);
    Combo1->setCurrentIndex(panel_.user_type - 1);
    updating_ = false;
}

// The user types are filled in at each opening, so they appear in the current language;
// panel_to_widgets then selects the panel's type, which needs the rows to be there.
void loginpicture::new_entry(EntryKind kind) {
    open_panel(panel_, kind);
    if (kind == EntryKind::institution) {
        Combo1->clear();
        for (int n = 1; n <= user_type_count; ++n)
            Combo1->addItem(platform::field_text(user_type_text(n)));
    }
    // The mask comes before the text, so that the text is fitted to the new kind's mask and not to
    // the one left by the previous kind; an empty mask removes it.
    Text1->setInputMask(to_qstring(name_mask(kind)));
    Text1->setText(platform::field_text(panel_.name));
    panel_to_widgets();
    show_panel(true);
}

void loginpicture::panel_ok() {
    if (!tables_open()) return;
    // The name box may hold a mask's blanks; the panel holds what was typed.
    panel_.name = platform::to_field(typed_name(), 20);
    panel_.folder = platform::to_field(Text2->text(), 20);
    LoginContext context;
    // On false the panel stays open with what was typed, and lists and window are not refreshed.
    // The shell:: is needed, as the member of the same name hides the free function.
    if (!shell::panel_ok(panel_, lists_, context)) return;
    show_panel(false);
    refill_combos();
    apply(context);
}

// The lists need no refill, since nothing was stored; hiding the panel brings the form's OK back.
void loginpicture::panel_cancel() {
    cancel_panel(panel_);
    show_panel(false);
}

}  // namespace shell
