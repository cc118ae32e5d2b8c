/*
 * Builds the application's toolbar: a working-date picker, six launch buttons set up in the
 * OfficeFile section of the settings, boxes for the work path and the company, and buttons for
 * phone, search, browse and help. A launch button tries its configured program first and falls
 * back to a built-in action. Labels and enabled states come from the settings and the registered
 * screens and are renewed whenever the bar is shown. The installed bar is kept behind holder();
 * install_toolbar ties it to the working date and the contacts window, and its destructor removes
 * those ties.
 */
#include "shell/toolbar1.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <filesystem>

#include "core/globals.h"
#include "core/help.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "datastore/setup_support.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/modem.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "shell/begin_menu.h"
#include "core/lbase.h"
#include "shell/mainmenu.h"
#include "shell/site.h"
#include "shell/tmw.h"
#include "shell/windows.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace shell {

namespace fs = std::filesystem;
using core::g;
namespace screen = core::screen;

namespace {

// Strips blanks and tabs in front here and leaves the end to rtrim, so text made up of blanks
// comes out empty and passes the callers' empty() tests.
std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return std::string(xbase::rtrim(s));
}

// For text held in cp949, such as table fields and settings; it passes through UTF-8 to reach Qt.
QString q(std::string_view cp949) { return QString::fromStdString(xbase::from_cp949(cp949)); }

// Builds the setting's name: key(3, "Open") gives "File3Open".
std::string key(int n, const char* what) { return "File" + std::to_string(n) + what; }

// ---- Pictures: drawn, so the bar needs no image files. -----------------

enum class Picture { print, calculator, phone, finder, browse, hide, help };

// Paints on a transparent 24 by 24 pixmap, the size the buttons show, so the coordinates below are
// pixels of the finished icon.
QIcon drawn(Picture kind) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 60);
    p.setPen(QPen(ink, 1.5));
    switch (kind) {
        case Picture::print:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(7, 3, 10, 7));  // paper in
            p.setBrush(QColor(80, 120, 185));
            p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);  // body
            p.setBrush(Qt::white);
            p.drawRect(QRectF(7, 14, 10, 7));  // paper out
            p.drawLine(QPointF(9, 17), QPointF(15, 17));
            break;
        case Picture::calculator:
            p.setBrush(QColor(220, 225, 235));
            p.drawRoundedRect(QRectF(5, 2, 14, 20), 2, 2);
            p.setBrush(QColor(170, 210, 170));
            p.drawRect(QRectF(7.5, 4.5, 9, 4));
            p.setBrush(ink);
            // Nine keys, 3.3 apart. The last starts at 14.1, 17.6 and ends at 15.7, 19.2, still
            // inside the body that ends at 19, 22.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    p.drawRect(QRectF(7.5 + c * 3.3, 11 + r * 3.3, 1.6, 1.6));
            break;
        case Picture::phone: {
            p.setBrush(QColor(60, 130, 70));
            QPainterPath path;
            path.moveTo(5, 4);
            path.lineTo(9, 4);
            path.lineTo(10, 9);
            path.lineTo(8, 10);
            path.cubicTo(9, 13, 11, 15, 14, 16);
            path.lineTo(15, 14);
            path.lineTo(20, 15);
            path.lineTo(20, 19);
            path.cubicTo(11, 20, 4, 13, 5, 4);
            p.drawPath(path);
            break;
        }
        case Picture::finder:
            p.setBrush(QColor(150, 200, 250));
            p.drawEllipse(QRectF(3, 3, 12, 12));
            p.setPen(QPen(QColor(150, 90, 40), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(14, 14), QPointF(20, 20));
            break;
        case Picture::browse:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3, 4, 18, 16));
            // Inset by 0.75, half the pen's width, so the header band does not paint over the
            // frame's left, right and upper lines.
            p.fillRect(QRectF(3.75, 4.75, 16.5, 3.25), QColor(80, 150, 90));
            // Rows are ruled at 8, 12 and 16; the first lies along the lower edge of the header
            // band.
            for (int r = 1; r < 4; ++r) p.drawLine(QPointF(3, 4 + r * 4), QPointF(21, 4 + r * 4));
            p.drawLine(QPointF(9, 4), QPointF(9, 20));
            break;
        case Picture::hide:
            p.setBrush(ink);
            p.drawPolygon(QPolygonF({QPointF(5, 15), QPointF(12, 7), QPointF(19, 15)}));
            p.drawLine(QPointF(5, 19), QPointF(19, 19));
            break;
        case Picture::help: {
            p.setBrush(QColor(70, 110, 200));
            p.drawEllipse(QRectF(2, 2, 20, 20));
            QFont f = p.font();
            f.setBold(true);
            f.setPixelSize(15);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
    }
    return QIcon(pm);
}

// The new button belongs to the bar, so the returned pointer is valid as long as the bar is. The
// caller connects the click.
QToolButton* button(QToolBar* bar, const char* name, Picture picture, const char* tip) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(drawn(picture));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(QString::fromUtf8(tip));
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// A text box that acts as a button: it cannot be typed in or focused. It has no clicked signal, so
// presses are picked up in eventFilter.
ltextbox* box(QToolBar* bar, const char* name, int width, const char* tip) {
    auto* t = new ltextbox(bar);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true);
    t->setFocusPolicy(Qt::NoFocus);
    t->setCursor(Qt::PointingHandCursor);
    t->setFixedWidth(width);
    t->setToolTip(QString::fromUtf8(tip));
    bar->addWidget(t);
    return t;
}

// The digit in the first byte of a record's model; -1 when the record is
// missing or the byte is no digit.
int config_digit(xbase::Table& t, std::string_view device) {
    // The search uses the table's current order, so the caller must have set "lc" beforehand. The
    // device name is written in UTF-8 here and converted to match the cp949 key.
    if (!t.seek(core::lconfig_key("z@", xbase::to_cp949(device)))) return -1;
    const std::string model = t.str("model");
    if (model.empty() || model[0] < '0' || model[0] > '9') return -1;
    // One digit is all that counts: a model of "3" gives 3, and "12" gives 1.
    return model[0] - '0';
}

// A QPointer turns null by itself when the main window deletes the bar, so olnatool cannot return
// a dangling pointer.
QPointer<toolbar1>& holder() {
    static QPointer<toolbar1> bar;
    return bar;
}

// Table errors are shown with their code in front, as in "5: text"; other exceptions show their
// text alone.
void report(const std::exception& e) {
    const auto* xe = dynamic_cast<const xbase::Error*>(&e);
    platform::message_box((xe ? std::to_string(xe->code()) + ": " : std::string()) + e.what(),
                          "morva95", platform::Buttons::ok, platform::Icon::stop);
}

}  // namespace

// ---- Launch settings ------------------------------------------------------

LaunchSettings launch_settings(int n) {
    const auto get = [n](const char* what) {
        return trimmed(datastore::morva_ini_get("OfficeFile", key(n, what)));
    };
    // The values are matched to the struct's members by position, so this order must follow their
    // declaration.
    return {get("Picture"), get("Comment"), get("Execute"), get("Open")};
}

namespace {

// The label of button n (1 to 6) from its settings already read.
std::string label_of(int n, const LaunchSettings& s) {
    // The built-in names are UTF-8 and go through K, so that both outcomes are cp949 as the
    // callers expect. n is not checked here; it must be 1 to 6.
    static constexpr const char* builtin[] = {"식단표",   "구매요구", "주간계획",
                                              "급식일지", "입고출고", "기초자료"};
    return s.comment.empty() ? xbase::K(builtin[n - 1]) : s.comment;
}

}  // namespace

std::string launch_label(int n) {
    if (n < 1 || n > 6) return {};
    return label_of(n, launch_settings(n));
}

// Returns false both when no program is found for the button and when starting it fails, so
// launch_click has a single condition for falling back to the built-in action.
bool start_launch_program(int n) {
    const LaunchSettings s = launch_settings(n);
    try {
        const fs::path program = platform::stored_program(s.execute);
        if (program.empty()) return false;
        std::vector<std::string> arguments;
        // The whole setting is passed as one argument, so a document path with blanks in it is not
        // split.
        if (!s.open.empty()) arguments.push_back(xbase::from_cp949(s.open));
        platform::start_program(program, arguments);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- Support dialling -------------------------------------------------------

SupportLine support_line() {
    // Starts from the struct's defaults; the configuration replaces a value when it holds a usable
    // digit.
    SupportLine line;
    auto& areas = xbase::WorkAreas::global();
    try {
        // The table may already be open for other code. It is opened here if it is not, and is
        // left open afterwards.
        if (!areas.used("lconfig"))
            areas.use(platform::program_folder(), "lconfig", "lconfig", xbase::OpenMode::shared,
                      "lc");
        xbase::Table& t = areas.get("lconfig");
        // config_digit seeks by a key of this order.
        if (t.order() != "lc") t.set_order("lc");
        // Ports 1 to 8 are accepted; 0, 9 or a missing record keeps the default port. For the wait
        // below, 0 is a proper value and means no waiting box.
        if (const int port = config_digit(t, "다이알모뎀"); port >= 1 && port <= 8)
            line.port = port;
        if (const int wait = config_digit(t, "톤지연시간"); wait >= 0) line.wait_seconds = wait;
    } catch (const std::exception&) {
        // No configuration to read: the defaults stand.
    }
    // Read outside the try block, so a failure here reaches the caller; phone_right_click catches
    // it.
    const datastore::SupportNumbers numbers = datastore::support_numbers();
    line.local_number = numbers.local_number;
    line.full_number = numbers.full_number;
    line.area = numbers.area;
    return line;
}

// ---- DateControl --------------------------------------------------------------

DateControl::DateControl(QWidget* parent) : QDateEdit(parent) {
    setObjectName("Olecontrol1");
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    // Weeks run Sunday to Saturday everywhere in the system.
    if (QCalendarWidget* calendar = calendarWidget()) calendar->setFirstDayOfWeek(Qt::Sunday);
    setDate(QDate::currentDate());
    // The date was set before the signal is connected, so the text is filled by hand this once.
    Change();
    connect(this, &QDateEdit::dateChanged, this, [this] { Change(); });
}

// Keeps the formatted date in comment_, where the working-date source set by install_toolbar picks
// it up through Comment.
void DateControl::Change() { comment_ = core::format_working_date(year(), month(), day()); }
int DateControl::year() const { return date().year(); }
int DateControl::month() const { return date().month(); }
int DateControl::day() const { return date().day(); }

// Changes one part and keeps the other two. A combination that does not exist is refused and the
// date stays: from 29 February 2024, the year 2023 gives false.
bool DateControl::set_year(int y) { return set_valid(QDate(y, month(), day())); }
bool DateControl::set_month(int m) { return set_valid(QDate(year(), m, day())); }
bool DateControl::set_day(int d) { return set_valid(QDate(year(), month(), d)); }

bool DateControl::set_valid(const QDate& d) {
    if (!d.isValid()) return false;
    setDate(d);
    // The control holds dates within its permitted range, so success is judged by reading the date
    // back.
    return date() == d;
}

// The day goes to 1 first, so that the steps between pass through existing dates: from 31 January
// to 28 February, setting the month directly would ask for 31 February. The chain stops at the
// first refusal and returns false, with the steps already taken left in place.
bool DateControl::move_to(int y, int m, int d) {
    const bool ok = set_day(1) && set_year(y) && set_month(m) && set_day(d);
    // Setting the date it already has sends no signal, so comment_ is renewed here in any case.
    Change();
    return ok;
}

// ---- toolbar1 -------------------------------------------------------------------

toolbar1::toolbar1(QWidget* parent) : QToolBar(parent) {
    setObjectName("olnatool");
    setWindowTitle(QStringLiteral("toolbar1"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(24, 24));

    Olecontrol1 = new DateControl(this);
    Olecontrol1->setFixedWidth(112);
    addWidget(Olecontrol1);
    Command12 = button(this, "Command12", Picture::calculator, "계산기");
    addSeparator();
    // Addresses of the six members, so the loop can create the buttons and fill in the pointers by
    // number.
    QToolButton** launch[] = {&Command1, &Command2, &Command3, &Command4, &Command5, &Command6};
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "Command" + std::to_string(n);
        // The printer picture and the empty tooltip are provisional; Init puts in the configured
        // ones below.
        QToolButton* b = button(this, name.c_str(), Picture::print, "");
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        // An enabled button reports its right click through the signal connected below; the filter
        // handles a disabled one.
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, this, [this, n] { launch_click(n); });
        connect(b, &QToolButton::customContextMenuRequested, this,
                [this, n] { launch_right_click(n); });
        *launch[n - 1] = b;
    }
    addSeparator();
    ltextbox5 = box(this, "ltextbox5", 96, "작업경로");
    ltextbox6 = box(this, "ltextbox6", 80, "작업경로");
    ltextbox7 = box(this, "ltextbox7", 64, "작업경로");
    Command7 = button(this, "Command7", Picture::phone, "전화걸기");
    Command7->setContextMenuPolicy(Qt::CustomContextMenu);
    ltextbox8 = box(this, "ltextbox8", 140, "거래처");
    Command8 = button(this, "Command8", Picture::finder, "찾기");
    Command9 = button(this, "Command9", Picture::browse, "Browse");
    Command10 = button(this, "Command10", Picture::hide, "숨김");
    Command11 = button(this, "Command11", Picture::help, "도움말");
    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");
    Label3->setToolTip(QString::fromUtf8("Internet연결"));
    Label3->setContentsMargins(8, 0, 8, 0);
    addWidget(Label3);

    // These widgets have no click signal of their own, so eventFilter turns left presses on them
    // into actions.
    for (QWidget* w : {static_cast<QWidget*>(ltextbox5), static_cast<QWidget*>(ltextbox6),
                       static_cast<QWidget*>(ltextbox7), static_cast<QWidget*>(ltextbox8),
                       static_cast<QWidget*>(Label3)})
        w->installEventFilter(this);
    connect(Command12, &QToolButton::clicked, this, [this] { calculator_click(); });
    connect(Command7, &QToolButton::clicked, this, [this] { phone_click(); });
    connect(Command7, &QToolButton::customContextMenuRequested, this,
            [this] { phone_right_click(); });
    connect(Command8, &QToolButton::clicked, this, [this] { finder_click(); });
    connect(Command9, &QToolButton::clicked, this, [this] { browse_click(); });
    connect(Command10, &QToolButton::clicked, this, [this] { hide_click(); });
    connect(Command11, &QToolButton::clicked, this, [this] { help_click(); });

    // Looks the application's clean-up up when called, so it may be installed after the bar is
    // built. With none installed the result is false and browse_click opens nothing.
    cleanup = [] {
        const auto& clean = core::windows().cleanup;
        return clean && clean();
    };
    // Last, because it reaches into the calendar, the launch buttons, the boxes and the label
    // created above.
    Init();
}

toolbar1::~toolbar1() {
    // The hooks belong to the installed bar. Destroying another toolbar1 must leave them alone.
    if (holder() == this) {
        core::set_working_date_source({});
        core::set_working_date_mover({});
        set_contacts_close({});
    }
}

// Gives null outside 1 to 6. launch_picture and launch_state use the result unchecked, so their
// callers have to keep n in that range.
QToolButton* toolbar1::launch_button(int n) const {
    QToolButton* const all[] = {Command1, Command2, Command3, Command4, Command5, Command6};
    return n >= 1 && n <= 6 ? all[n - 1] : nullptr;
}

std::string toolbar1::launch_comment(int n) const {
    return n >= 1 && n <= 6 ? comments_[static_cast<std::size_t>(n - 1)] : std::string();
}

void toolbar1::Init() {
    // The calendar's month and day names in the running language.
    const QLocale language(g().clanguage == "english" ? QLocale::English : QLocale::Korean);
    Olecontrol1->setLocale(language);
    if (QCalendarWidget* calendar = Olecontrol1->calendarWidget()) calendar->setLocale(language);
    // Pictures are loaded here and in reload_launch_button; refresh leaves them alone, so showing
    // the bar does not load image files again.
    for (int n = 1; n <= 6; ++n) launch_picture(n, launch_settings(n));
    const std::string home = home_page_address();
    // The link's target is a dummy that gives the text its link look. The press is taken by
    // eventFilter, which opens the real address.
    Label3->setText(home.empty() ? QStringLiteral("Internet")
                                 : QStringLiteral("<a href=\"#\">Internet</a>"));
    refresh();  // also the launch buttons' label texts and tooltips
    fill_boxes();
}

// A picture that is not configured, or cannot be loaded, leaves the drawn printer on the button.
void toolbar1::launch_picture(int n, const LaunchSettings& s) {
    QIcon icon = drawn(Picture::print);
    if (!s.picture.empty()) {
        const QPixmap picture(QString::fromStdString(platform::host_path(s.picture).string()));
        if (!picture.isNull()) icon = QIcon(picture);
    }
    launch_button(n)->setIcon(icon);
}

// A configured program is enough to enable the button. Without one, the screen behind its built-in
// action must be registered: llist for 1 to 4, menulist for 5, lbase11 for 6.
void toolbar1::launch_state(int n, const LaunchSettings& s) {
    const std::string_view needs = n <= 4   ? screen::llist
                                   : n == 5 ? screen::menulist
                                            : screen::lbase11;
    launch_button(n)->setEnabled(!s.execute.empty() || core::screen_registered(needs));
    // The tooltip follows the configuration at once.
    comments_[static_cast<std::size_t>(n - 1)] = label_of(n, s);
    launch_button(n)->setToolTip(q(comments_[static_cast<std::size_t>(n - 1)]));
}

// For one button whose settings were changed: unlike refresh it loads the picture again too.
void toolbar1::reload_launch_button(int n) {
    if (n < 1 || n > 6) return;
    const LaunchSettings s = launch_settings(n);
    launch_picture(n, s);
    launch_state(n, s);
}

// Reads the settings and the registered screens afresh, so it can be called at any time after the
// widgets exist.
void toolbar1::refresh() {
    const auto registered = [](std::string_view code) { return core::screen_registered(code); };
    for (int n = 1; n <= 6; ++n) launch_state(n, launch_settings(n));
    Command8->setEnabled(registered(screen::menu21_directory));
    ltextbox8->setEnabled(registered(screen::menu21_directory));
    Command9->setEnabled(registered(screen::lbrowse));
    Label3->setEnabled(!home_page_address().empty());
}

void toolbar1::fill_boxes() {
    const auto& gl = g();
    ltextbox5->setText(q(trimmed(gl.ldata(2))));
    ltextbox6->setText(q(trimmed(gl.ldata(3))));
    ltextbox7->setText(q(trimmed(gl.ldata(4))));
    ltextbox8->setText(q(trimmed(gl.dctname1)));
    // Setting the text leaves the cursor at its end, which would scroll a long name so that its
    // beginning is cut off.
    for (ltextbox* b : {ltextbox5, ltextbox6, ltextbox7, ltextbox8}) b->setCursorPosition(0);
}

// Returning true consumes the event, and the watched widget does not see it. Everything not
// handled here goes on to QToolBar.
bool toolbar1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        // A disabled launch button still opens the configuration screen on a
        // right click: that is where it is set up.
        for (int n = 1; n <= 6; ++n)
            if (watched == launch_button(n) && !launch_button(n)->isEnabled()) {
                launch_right_click(n);
                return true;
            }
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ltextbox5 || watched == ltextbox6 || watched == ltextbox7) {
            path_box_click();
            return true;
        }
        if (watched == ltextbox8) {
            // A press on a disabled box is consumed all the same, without opening the search.
            if (ltextbox8->isEnabled()) finder_click();
            return true;
        }
        if (watched == Label3) {
            if (Label3->isEnabled()) homepage_click();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

// Changes to the settings, the path or the company made while the bar was hidden appear as soon as
// it is shown again.
void toolbar1::showEvent(QShowEvent* event) {
    refresh();
    fill_boxes();
    QToolBar::showEvent(event);
}

void toolbar1::launch_click(int n) {
    if (n < 1 || n > 6) return;
    if (start_launch_program(n)) return;
    builtin_action(n);
}

// Runs from a click, where an exception must not escape into Qt's event loop; it is shown in a
// message box instead.
void toolbar1::builtin_action(int n) {
    try {
        switch (n) {
            case 1:
                open_chooser(2, "인쇄하기--식단표--");
                break;
            case 2:
                open_chooser(1, "인쇄하기--발주서--");
                break;
            case 3:
                open_chooser(1, "인쇄하기--주간계획--");
                break;
            case 4:
                open_chooser(0, "인쇄하기--급식일지--");
                break;
            case 5:
                open_stock_printing();
                break;
            case 6:
                open_dish_screen();
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        report(e);
    }
}

// The number is ignored: all six buttons lead to the same configuration screen.
void toolbar1::launch_right_click(int) {
    if (!core::screen_registered(screen::lconfig)) return;
    try {
        core::open_screen(screen::lconfig);
    } catch (const std::exception& e) {
        report(e);
    }
}

void toolbar1::calculator_click() {
    try {
        // With no Calculator setting, the program help\calc.exe is looked for instead.
        const std::string stored = platform::GetPrivStr(
            "OfficeFile", "Calculator", "help\\calc.exe", 200, datastore::morva_ini_path());
        const fs::path program = platform::stored_program(stored);
        if (!program.empty()) platform::start_program(program);
    } catch (const std::exception&) {
        // A missing calculator is no reason to interrupt the user.
    }
}

void toolbar1::path_box_click() {
    // The login window comes through a hook; until one is installed the path boxes do nothing.
    if (windows().show_login) windows().show_login();
}

void toolbar1::set_contacts_shown(bool shown) {
    // Remembers the state for phone_click, which shows the window when this says "hide" and hides
    // it otherwise.
    phone_comment_ = shown ? "show" : "hide";
    auto& gl = g();
    // The window is created on first showing; hiding one that does not exist creates nothing. An
    // installed hook takes the place of the default creation.
    if (!gl.ltmw && shown) {
        if (windows().create_contacts)
            windows().create_contacts();
        else
            create_contacts_window();
    }
    // The creation hook may not have produced a window, so the pointer is tested again.
    if (!gl.ltmw) return;
    if (shown) {
        // The company may have changed since the last showing, so the list is renewed before the
        // window appears.
        gl.ltmw->refresh();
        gl.ltmw->show();
        gl.ltmw->raise();
    } else {
        gl.ltmw->hide();
    }
}

void toolbar1::phone_click() {
    // With no company selected there are no contacts to show, and the button offers the support
    // call instead.
    if (trimmed(g().dctname1).empty()) {
        phone_right_click();
        return;
    }
    try {
        set_contacts_shown(phone_comment_ == "hide");
    } catch (const std::exception&) {
        // The phone button ignores its errors.
    }
}

// Asks whether the caller is in the support line's own area, picks the number accordingly, and
// sends one dial command to the modem. The checks come before the port is opened, so cancelling or
// having no number leaves the line untouched.
void toolbar1::phone_right_click() {
    try {
        const SupportLine line = support_line();
        std::string question = "탈빅컴퓨터에 전화..수화기를 들으세요.\n";
        question += line.area.empty() ? std::string("같은 지역에서 거십니까?")
                                      : xbase::from_cp949(line.area) + " 지역에서 거십니까?";
        const platform::Answer answer = platform::message_box(
            question, "morva95", platform::Buttons::yes_no_cancel, platform::Icon::question);
        if (answer != platform::Answer::yes && answer != platform::Answer::no) return;
        // Yes means the same area and takes the short local number; no takes the full one.
        const std::string& number =
            answer == platform::Answer::yes ? line.local_number : line.full_number;
        if (platform::dial_characters(number).empty()) {
            // Dialling nothing would only take the line off the hook.
            platform::message_box("지원 전화번호가 설정되어 있지 않습니다.", "morva95",
                                  platform::Buttons::ok, platform::Icon::exclamation);
            return;
        }
        platform::SerialLine port(line.port);
        try {
            port.open();
        } catch (const xbase::Error&) {
            // The user is holding the handset: say once why nothing rings.
            platform::message_box("모뎀을 열 수 없습니다. (com" + std::to_string(line.port) + ")",
                                  "morva95", platform::Buttons::ok, platform::Icon::exclamation);
            return;
        }
        port.send(platform::dial_command("atdt", number));
        // The port stays open while this box is up, for at most the configured seconds. With a
        // wait of 0 the port is closed right after sending.
        if (line.wait_seconds > 0)
            platform::message_box("전화를 거는 중입니다.", "morva95", platform::Buttons::ok,
                                  platform::Icon::information, std::nullopt,
                                  std::chrono::seconds(line.wait_seconds));
        port.close();
    } catch (const std::exception&) {
        // No modem, a port in use, a line that failed: the button ignores it.
    }
}

void toolbar1::finder_click() {
    // refresh already disables the button and the company box, but registrations may have changed
    // since then.
    if (!core::screen_registered(screen::menu21_directory)) return;
    try {
        auto& gl = g();
        // The mark and the copies of the current path and company values are set before the screen
        // opens, so they are in place when it starts.
        core::olist_mark("me21", 1);
        gl.tdata(7) = gl.ldata(7);
        for (int i = 1; i <= 4; ++i) gl.tdir(i) = gl.ldir(i);
        core::open_screen(screen::menu21_directory, {xbase::K("거래처및 인명 찾기"), 0.0});
    } catch (const std::exception& e) {
        report(e);
    }
}

void toolbar1::browse_click() {
    if (!core::screen_registered(screen::lbrowse)) return;
    try {
        // The browse screen opens only after the clean-up has reported success; if it is refused,
        // nothing happens here and no message is shown.
        if (cleanup && cleanup()) core::open_screen(screen::lbrowse, {std::string()});
    } catch (const std::exception& e) {
        report(e);
    }
}

// toggle_toolbar can bring the bar back, and showEvent then renews its contents.
void toolbar1::hide_click() { setVisible(false); }

void toolbar1::help_click() { core::open_help(0); }

void toolbar1::homepage_click() {
    // Looked up again at the click, so an empty address ends here even if the label was still
    // enabled.
    const std::string address = home_page_address();
    if (address.empty()) return;
    g().menua = address;
    platform::open_url(address);
}

// ---- The application's toolbar ----------------------------------------------

toolbar1* olnatool() { return holder().data(); }

toolbar1* install_toolbar(QMainWindow* window) {
    // The earlier bar goes first, while holder() still names it, so its destructor clears the old
    // hooks before the new ones are set below.
    release_toolbar();
    auto* bar = new toolbar1(window);
    holder() = bar;
    if (window) window->addToolBar(Qt::TopToolBarArea, bar);
    // The hooks ask olnatool at each call instead of keeping the pointer, so after the bar is gone
    // the date falls back to start_day.
    core::set_working_date_source([] {
        toolbar1* t = olnatool();
        return t ? t->Olecontrol1->Comment() : core::start_day();
    });
    core::set_working_date_mover(
        [](int year, int month, int day) { return move_working_date(year, month, day); });
    set_contacts_close([] {
        // Close and Esc of the contacts window: hidden, whatever the company.
        if (toolbar1* t = olnatool())
            t->set_contacts_shown(false);
        else if (g().ltmw)
            g().ltmw->hide();
    });
    return bar;
}

void release_toolbar() {
    if (toolbar1* bar = olnatool()) {
        // Deleted before holder() is reset, since the destructor compares itself with it to decide
        // whether to remove the hooks.
        delete bar;
        holder() = nullptr;
    }
}

void toggle_toolbar() {
    if (toolbar1* bar = olnatool()) bar->setVisible(!bar->isVisible());
}

// Returns false when no toolbar is installed, just as for a date the control refuses.
bool move_working_date(int year, int month, int day) {
    toolbar1* bar = olnatool();
    return bar && bar->Olecontrol1->move_to(year, month, day);
}

void fill_toolbar_boxes() {
    if (toolbar1* bar = olnatool()) bar->fill_boxes();
}

void reload_launch_button(int n) {
    if (toolbar1* bar = olnatool()) bar->reload_launch_button(n);
}

// Puts the scheme and the closing slash around the configured host. An empty result means that no
// site is configured; Init, refresh and homepage_click all test for it.
std::string home_page_address() {
    const std::string host = maker_web_host();
    return host.empty() ? std::string() : "http://" + host + "/";
}

}  // namespace shell
