/*
 * Builds the modeless error dialog and runs its support panel, which sends, fetches or deletes one
 * file of the installation. Both transfers take the same way: the path box is read and checked,
 * account() supplies the login, and start() runs the work in a NetJob and brings the result back
 * to the dialog. job_ is the one mark of a running transfer; sending, fetching and deleting return
 * at once while it is set. The password is shared by all dialogs of the run, and core::g().service
 * holds the dialog shown last until its destructor clears it.
 */
#include "shell/service.h"

#include <curl/curl.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <cstdlib>
#include <system_error>

#include "core/globals.h"
#include "core/wmodify.h"
#include "datastore/setup_support.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/morva95.h"
#include "shell/update_notice.h"
#include "shell/windows.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Empty means that no password is known, which makes account() ask for one.
std::string& kept_password() {
    static std::string password;
    return password;
}

// An empty function is the state "none installed"; ask_password tests for it before calling.
PasswordAsker& installed_asker() {
    static PasswordAsker asker;
    return asker;
}

std::optional<std::string> ask_password(const std::string& prompt) {
    if (installed_asker()) return installed_asker()(prompt);
    return platform::dialogs().ask_password({prompt, brand_name()});
}

// The file name of a path box's text: what follows its last separator.
std::string_view file_name_of(std::string_view path) {
    // "temp\a.dbf" gives "a.dbf", a bare name gives itself, and a path ending in a separator gives
    // an empty name.
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Folding goes through QString, so letters outside ASCII are folded too. Both sides of a
// comparison have to pass through here.
std::string lower(std::string_view s) { return Q(s).toLower().toStdString(); }

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // weakly_canonical also takes a path whose last parts do not exist yet, which a file about to
    // be fetched may have.
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The file a table keeps open: its .dbf, its memo and its index file.
bool belongs_to_open_table(const fs::path& target) {
    // The stem is compared, not the whole name, because memo and index carry the table's stem:
    // with sfdbf5.dbf open, sfdbf5.fpt and sfdbf5.cdx in the same folder match as well.
    const std::string ext = lower(target.extension().string());
    if (ext != ".dbf" && ext != ".fpt" && ext != ".cdx") return false;
    const std::string stem = lower(target.stem().string());
    auto& areas = xbase::WorkAreas::global();
    for (const std::string& alias : areas.aliases()) {
        const xbase::Table* t = areas.find(alias);
        if (!t) continue;
        if (lower(t->path().stem().string()) == stem &&
            same_folder(t->path().parent_path(), target.parent_path()))
            return true;
    }
    return false;
}

bool is_program(const fs::path& target) {
    const std::string stem = lower(target.stem().string());
    const std::string ext = lower(target.extension().string());
    // These two names match with whatever extension, so morva95.hlp counts as well as morva95.exe.
    if (stem == "morva95" || stem == "morva95p") return true;
    for (const char* e : {".exe", ".com", ".bat", ".cmd", ".dll", ".so", ".sh"})
        if (ext == e) return true;
    // Not the execute bits: on a shared folder every file may carry them.
    std::error_code ec;
    // The path of the running program needs an application object. equivalent compares the files
    // themselves, so the program is also found under another name or through a link; a target that
    // does not exist gives false through ec instead of an exception.
    if (QCoreApplication::instance()) {
        const fs::path self = QCoreApplication::applicationFilePath().toStdString();
        if (fs::equivalent(self, target, ec)) return true;
    }
    return false;
}

void timed_message(const std::string& text) {
    platform::message_box(text, brand_name(), platform::Buttons::ok, platform::Icon::information,
                          std::nullopt, std::chrono::milliseconds(3000));
}

QLabel* label_at(QWidget* parent, const QString& text, int x, int y, int w, int h = 18) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton* button_at(QWidget* parent, const QString& text, int x, int y, int w, int h = 28) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    // A push button in a QDialog is an auto-default button unless told otherwise, and Enter in the
    // path box would then press one.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

std::string brand_name() {
    const std::string brand = env("MORVA_BRAND");
    return brand.empty() ? std::string("morva95") : brand;
}

std::string support_phone() {
    // The number is held in CP949, while the texts of the dialog are UTF-8.
    return xbase::from_cp949(datastore::support_numbers().full_number);
}

PasswordAsker set_password_asker(PasswordAsker asker) {
    // The earlier asker is moved out before the new one takes its place, so that the caller can
    // put it back later.
    PasswordAsker before = std::move(installed_asker());
    installed_asker() = std::move(asker);
    return before;
}

void forget_support_password() {
    // Overwritten before it goes, so that no copy stays in freed memory.
    std::string& p = kept_password();
    std::fill(p.begin(), p.end(), '\0');
    p.clear();
}

// The rules are tried in order on the lower-cased path. With the program folder /opt/morva95,
// "/opt/morva95/BaseData/Sfdbf5.dbf" gives "basedata\sfdbf5.dbf"; a path elsewhere such as
// "d:\old\morva95\temp\a.dbf" gives "temp\a.dbf".
std::string support_path_of(const std::string& chosen) {
    QString q = Q(chosen).toLower();
    QString folder = QString::fromStdString(platform::program_folder().string()).toLower();
    // Without the closing slash a neighbour folder such as /opt/morva95old would pass the prefix
    // test, and the remainder would begin with a separator.
    if (!folder.endsWith('/')) folder += '/';
    if (q.startsWith(folder)) return q.mid(folder.size()).replace('/', '\\').toStdString();
    QString back = q;
    back.replace('/', '\\');
    // The whole text is searched for the first name before the second is tried, so
    // "morvax\morva95\a.dbf" is cut after "morva95\".
    for (const QString& name : {QStringLiteral("morva95\\"), QStringLiteral("morvax\\")}) {
        const qsizetype at = back.indexOf(name);
        if (at >= 0) return back.mid(at + name.size()).toStdString();
    }
    // The separators stay as they were here, since only the copy in back had them turned.
    return q.toStdString();
}

std::string support_send_path(int slot, std::string_view path) {
    // The folders of the path are dropped: slot 3 and "temp\a.dbf" give
    // "service/morvax/3/send/a.dbf".
    return "service/morvax/" + std::to_string(slot) + "/send/" + std::string(file_name_of(path));
}

std::string support_receive_path(int slot, std::string_view path) {
    return "service/morvax/" + std::to_string(slot) + "/reci/" + std::string(file_name_of(path));
}

// Builds the target piece by piece under the program folder, then tests the finished path. A piece
// that cannot be joined leaves host empty, while the later refusals fill in both fields, so a
// caller must go by refusal and not by host.
ReceiveTarget receive_target(std::string_view path) {
    ReceiveTarget t;
    const std::string stored = xbase::to_cp949(path);
    fs::path host = platform::program_folder();
    try {
        // An empty path takes the way of a piece that join_checked refuses and gets the same
        // refusal text.
        if (stored.empty()) throw xbase::Error(xbase::errc::invalid_argument, "empty");
        std::size_t start = 0;
        while (true) {
            // "temp\a.dbf" is joined as "temp", then "a.dbf"; the piece with no separator after it
            // ends the loop. Searching byte by byte works in CP949 because the second byte of a
            // character there is never a slash or backslash.
            const std::size_t end = stored.find_first_of("\\/", start);
            host = platform::join_checked(
                host, std::string_view(stored).substr(
                          start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    } catch (const xbase::Error&) {
        t.refusal = "프로그램 폴더 안의 경로만 받을 수 있습니다.";
        return t;
    }
    std::error_code ec;
    // The first match gives the text. The tests look at the joined path instead of the typed one,
    // and the name is folded, so "MORVA.INI" is refused too.
    if (lower(host.filename().string()) == "morva.ini")
        t.refusal = "설정 파일은 받을 수 없습니다.";
    else if (fs::is_directory(host, ec))
        t.refusal = "폴더에는 받을 수 없습니다.";
    else if (is_program(host))
        t.refusal = "프로그램 파일은 받을 수 없습니다.";
    else if (belongs_to_open_table(host))
        t.refusal = "사용 중인 테이블은 받을 수 없습니다.";
    t.host = host;
    return t;
}

std::string transfer_failure_text(int number, std::string_view method, int line) {
    return "통신실패[" + std::to_string(number) + "/" + std::string(method) + "/" +
           std::to_string(line);
}

// --- the dialog ---

service::service(std::string place, int number, std::string message, QWidget* parent)
    : QDialog(parent), place_(std::move(place)), number_(number), message_(std::move(message)) {
    setObjectName("service");
    setWindowTitle(Q("오류가 발견되었습니다."));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(false);
    // Closing destroys the dialog, so it has to be created with new, and a pointer to it must not
    // be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Taken now because the dialog is modeless: by the time browse_table runs, another table may
    // be the current one.
    alias_ = xbase::WorkAreas::global().current_alias();

    // One line: a message of several lines is joined by blanks.
    QString text = Q(message_).simplified();
    // A text 600 wide makes the dialog 720 wide, one 400 wide leaves it at 610. On a screen with
    // room for 700, the 720 becomes 700 and the text is shortened to 598. The 102 is the label's
    // left edge of 90 plus a margin of 12 on the right.
    const int text_width = QFontMetrics(font()).horizontalAdvance(text);
    int width = text_width > message_room ? text_width + message_margin : standard_width;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Never wider than the screen: the rest of the text is on its tooltip.
        const int room = screen->availableGeometry().width();
        // On a screen narrower than the standard width the dialog is not shrunk, since the fixed
        // positions below are laid out for at least that width.
        if (width > room && room >= standard_width) {
            width = room;
            text = QFontMetrics(font()).elidedText(text, Qt::ElideRight, width - 102);
        }
    }

    advice = label_at(this, Q("Data를 주기적으로 백업받아 놓으면 자료손실을 방지합니다!!"), 12, 8,
                      width - 24);
    advice->setStyleSheet("color: #c00000;");
    heading = label_at(this, Q("프로그램 실행중 오류가 발생하였습니다."), 12, 30, width - 24, 20);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    label_at(this, Q("발생장소"), 12, 58, 76);
    label_at(this, Q("오류번호"), 12, 80, 76);
    label_at(this, Q("오류내용"), 12, 102, 76);
    place_label = label_at(this, Q(place_), 90, 58, width - 102);
    number_label = label_at(this, QString::number(number_), 90, 80, width - 102);
    message_label = label_at(this, text, 90, 102, width - 102);
    message_label->setToolTip(Q(message_));
    message_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const std::string phone = support_phone();
    note = label_at(
        this, Q("탈빅컴퓨터에 내용을 문의하십시오." + (phone.empty() ? "" : "(" + phone + ")")), 12,
        132, width - 24);
    cmdas = button_at(this, Q("A/S 받기"), 12, 168, 100);
    cmdview = button_at(this, Q("구조보기"), 120, 168, 100);
    cmdexit = button_at(this, Q("프로그램 종료"), width - 122, 168, 110);

    panel = new QWidget(this);
    // The panel begins where the closed dialog ends and is 350 - 215 = 135 high. The positions of
    // its controls count from its own top edge.
    panel->setGeometry(0, closed_height, width, open_height - closed_height);
    label_at(panel, Q("사용경로"), 12, 10, 70, 22);
    slot = new QSpinBox(panel);
    slot->setRange(1, 99);
    slot->setValue(1);
    slot->setGeometry(86, 10, 64, 24);
    path_box = new QLineEdit(panel);
    path_box->setGeometry(12, 44, width - 70, 24);
    cmdpick = button_at(panel, "...", width - 52, 44, 40, 24);
    cmdsend = button_at(panel, Q("File보내기"), 12, 84, 110);
    cmdget = button_at(panel, Q("File받기"), 130, 84, 110);
    cmddelete = button_at(panel, Q("File삭제"), 248, 84, 110);
    panel->hide();

    setFixedSize(width, closed_height);

    connect(cmdas, &QPushButton::clicked, this, [this] { open_panel(); });
    connect(cmdview, &QPushButton::clicked, this, [this] { browse_table(); });
    connect(cmdexit, &QPushButton::clicked, this, [this] {
        // Ends the run as closing the main window does; with no run to end,
        // it closes the dialog.
        if (shutdown_handler_installed())
            onshutdown();
        else
            close();
    });
    connect(cmdpick, &QPushButton::clicked, this, [this] { choose_file(); });
    connect(cmdsend, &QPushButton::clicked, this, [this] { send_file(); });
    connect(cmdget, &QPushButton::clicked, this, [this] { receive_file(); });
    connect(cmddelete, &QPushButton::clicked, this, [this] { delete_file(); });
    cmdas->setFocus();
}

service::~service() {
    // A running transfer is cancelled before the dialog goes (the job is a
    // child and would go a moment later, its callback reaching a half-gone
    // dialog).
    delete job_;
    job_ = nullptr;
    // When show_service has replaced this dialog, the pointer already names the newer one and must
    // stay.
    if (core::g().service == this) core::g().service = nullptr;
}

void service::open_panel() {
    panel->show();
    // The fixed height has to be raised with the panel, which otherwise lies below the window's
    // edge. width() keeps what the constructor worked out from the message.
    setFixedSize(width(), open_height);
    slot->setFocus();
}

void service::browse_table() {
    auto& areas = xbase::WorkAreas::global();
    // The table may have been closed since the error; used() is asked again, and nothing happens
    // when it has gone.
    if (alias_.empty() || !areas.used(alias_)) return;
    const std::string before = areas.current_alias();
    areas.select(alias_);
    core::browse_selected_table(this);
    // The selection the program had is put back, as the code running behind this modeless dialog
    // may depend on it, unless that table was closed in the meantime.
    if (!before.empty() && areas.used(before)) areas.select(before);
}

void service::choose_file() {
    platform::FileQuery q;
    q.folder = platform::program_folder().string();
    const std::string chosen = platform::dialogs().open_file(q);
    // An empty answer leaves the path box as it was.
    if (!chosen.empty()) path_box->setText(Q(support_path_of(chosen)));
}

std::optional<platform::FtpAccount> service::account() {
    platform::FtpAccount a;
    a.host = env("MORVA_SUPPORT_FTP_HOST");
    a.user = env("MORVA_SUPPORT_FTP_USER");
    if (a.host.empty() || a.user.empty()) {
        platform::message_box("A/S 서버가 지정되어 있지 않습니다.", brand_name(),
                              platform::Buttons::ok, platform::Icon::exclamation);
        return std::nullopt;
    }
    if (kept_password().empty()) {
        const auto typed = ask_password("A/S 서버 암호 (" + a.user + "@" + a.host + ")");
        // A cancelled or empty answer ends the action without a message and without keeping
        // anything, so the next attempt asks again.
        if (!typed || typed->empty()) return std::nullopt;
        // Kept before the server has seen it; failed() forgets it again when the login is refused.
        kept_password() = *typed;
    }
    a.password = kept_password();
    a.allow_plain = plain_transfers_allowed();
    return a;
}

void service::set_file_buttons(bool enabled) {
    // The slot and the path box stay enabled, which does no harm to a running transfer because its
    // paths were copied when it started.
    for (QPushButton* b : {cmdsend, cmdget, cmddelete, cmdpick}) b->setEnabled(enabled);
}

// The caller must have tested busy(): job_ is overwritten here, and the destructor could no longer
// cancel an earlier job.
void service::start(std::function<platform::NetResult(const std::atomic<bool>&)> work,
                    std::function<void(const platform::NetResult&)> done) {
    set_file_buttons(false);
    job_ = new platform::NetJob(
        std::move(work),
        [this, done = std::move(done)](const platform::NetResult& r) {
            // The callback is held by the job, so deleting the job at once would destroy this
            // lambda while it runs. job_ is cleared and the buttons are released before done,
            // which opens a message box, so the dialog is already free for the next transfer.
            job_->deleteLater();
            job_ = nullptr;
            set_file_buttons(true);
            done(r);
        },
        this);
}

void service::failed(const platform::NetResult& r, const char* method, int line) {
    // A refused login: the password is asked again next time.
    if (r.code == CURLE_LOGIN_DENIED) forget_support_password();
    // The line is the caller's __LINE__, so the text names the place that reported the failure,
    // together with the transfer's code and the method.
    platform::message_box(transfer_failure_text(r.code, method, line), brand_name(),
                          platform::Buttons::ok, platform::Icon::exclamation);
}

void service::send_file() {
    const std::string path = path_box->text().trimmed().toStdString();
    if (busy() || path.empty()) return;
    // Asked for after the checks, so that an empty path does not bring up the password question.
    auto a = account();
    if (!a) return;
    // The typed text is UTF-8 and host_path is given CP949; the remote path and the messages use
    // the text as typed.
    const fs::path local = platform::host_path(xbase::to_cp949(path));
    const std::string remote = support_send_path(slot->value(), path);
    start(
        [a = *a, local, remote](const std::atomic<bool>& cancel) {
            // The captured account is const inside the lambda, and the cancel flag arrives only
            // with the call, so the flag is set in a local copy.
            platform::FtpAccount acc = a;
            acc.cancel = &cancel;
            return platform::ftp_put(acc, local, remote);
        },
        [this, path](const platform::NetResult& r) {
            if (r.ok())
                timed_message("File [" + path + "]를 전송하였습니다.");
            else
                failed(r, "send_file", __LINE__);
        });
}

void service::receive_file() {
    const std::string path = path_box->text().trimmed().toStdString();
    if (busy() || path.empty()) return;
    const ReceiveTarget target = receive_target(path);
    // Refused before account() is called, so that a path which cannot be written asks for no
    // password and starts no transfer.
    if (!target.refusal.empty()) {
        platform::message_box("File [" + path + "]\n" + target.refusal, brand_name(),
                              platform::Buttons::ok, platform::Icon::exclamation);
        return;
    }
    auto a = account();
    if (!a) return;
    std::error_code ec;
    // The path may name folders that do not exist here yet. ec keeps a failure from throwing out
    // of the button's handler.
    fs::create_directories(target.host.parent_path(), ec);
    const std::string remote = support_receive_path(slot->value(), path);
    start(
        [a = *a, local = target.host, remote](const std::atomic<bool>& cancel) {
            platform::FtpAccount acc = a;
            acc.cancel = &cancel;
            return platform::ftp_get(acc, remote, local);
        },
        [this, path](const platform::NetResult& r) {
            if (r.ok())
                timed_message("File [" + path + "]를 수신받았습니다.");
            else
                failed(r, "receive_file", __LINE__);
        });
}

void service::delete_file() {
    const std::string path = path_box->text().trimmed().toStdString();
    if (busy() || path.empty()) return;
    const fs::path host = platform::host_path(xbase::to_cp949(path));
    std::error_code ec;
    // A missing file or a folder ends the action without a message.
    if (!fs::is_regular_file(host, ec)) return;
    const auto answer = platform::message_box("File [" + path + "]를 삭제할까요?", brand_name(),
                                              platform::Buttons::ok_cancel,
                                              platform::Icon::question, platform::Answer::cancel);
    if (answer != platform::Answer::ok) return;
    // Tested after the question, so that it reflects the tables open at the moment of deleting and
    // not those open when the question appeared.
    if (belongs_to_open_table(host)) {
        platform::message_box("File [" + path + "]\n사용 중인 테이블은 삭제할 수 없습니다.",
                              brand_name(), platform::Buttons::ok, platform::Icon::exclamation);
        return;
    }
    // remove also returns false when the file has vanished since the check above; that is reported
    // like an error.
    if (!fs::remove(host, ec) || ec) {
        platform::message_box("File [" + path + "]\n" + ec.message(), brand_name(),
                              platform::Buttons::ok, platform::Icon::exclamation);
        return;
    }
    timed_message("File [" + path + "]를 삭제하였습니다.");
}

service* show_service(std::string_view place, int number, std::string_view message) {
    auto& gl = core::g();
    if (gl.service) {
        service* old = gl.service;
        // The old dialog goes only when control is back in the event loop, since this call may
        // come from code it is still running. With the pointer already moved on, its destructor
        // leaves the new dialog's entry alone.
        gl.service = nullptr;
        old->hide();
        old->deleteLater();
    }
    // An error can come before a main window is known; the dialog then has no parent and stands by
    // itself.
    QWidget* parent = windows().main_window ? windows().main_window() : nullptr;
    gl.service = new service(std::string(place), number, std::string(message), parent);
    gl.service->show();
    gl.service->raise();
    return gl.service;
}

}  // namespace shell
