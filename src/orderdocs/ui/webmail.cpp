/*
 * Shows one supplier's order e-mail in a modeless window and passes what happens there to a
 * `WebMail` object, which holds the texts and does the work. Typing goes straight into that
 * object; leaving a box, pressing a button or refilling runs a step of it through `act`, which
 * then draws the boxes again from its values. `closed_` and `showing_` keep closing and redrawing
 * from being taken for user input. Escape, the close button and the mail button all lead to
 * `close_composer`, which stores pending text and clears the global `lwm`.
 */
#include "orderdocs/ui/webmail.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "core/form_close.h"
#include "core/globals.h"
#include "core/lbase.h"
#include "core/windows.h"
#include "datastore/config_rules.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace orderdocs {

namespace {

constexpr const char* form_name = "webmail";
constexpr int kWidth = 540, kHeight = 330;

QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString qk(const char* utf8) { return QString::fromUtf8(utf8); }
// The logic holds its texts in code page 949 while Qt works in Unicode, so a text passes `q` on
// its way into a box and `cp` on its way out.
std::string cp(const QString& s) { return platform::from_qstring(s); }

QPixmap canvas() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QIcon mail_picture() {
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 70, 140), 1.5));
    p.setBrush(QColor(255, 250, 220));
    p.drawRect(QRectF(2.5, 5.5, 17, 12));
    p.drawPolyline(QPolygonF({QPointF(2.5, 5.5), QPointF(11, 12.5), QPointF(19.5, 5.5)}));
    return QIcon(pixmap);
}

QIcon preview_picture() {
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 2.5, 12, 16));
    for (int y = 6; y <= 14; y += 3) p.drawLine(QPointF(5.5, y), QPointF(13.5, y));
    p.setPen(QPen(QColor(30, 70, 140), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(10, 10, 7, 7));
    p.drawLine(QPointF(16, 16), QPointF(20, 20));
    return QIcon(pixmap);
}

webmail::webmail(std::string base_folder, QWidget* parent)
    : QDialog(parent), logic_(std::move(base_folder)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("WebMail"));
    // Opening comes before any widget is made: if a contact table cannot be opened this raises,
    // and `open_webmail` reports it and returns null.
    logic_.open();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    auto label = [&](const char* text, int row) {
        auto* l = new QLabel(qk(text), this);
        // The body's label stands at its first line, the others beside their box.
        l->setAlignment(Qt::AlignRight | (row == 2 ? Qt::AlignTop : Qt::AlignVCenter));
        grid->addWidget(l, row, 0);
    };
    label("MailTo:", 0);
    label("제  목:", 1);
    label("내  용:", 2);
    label("파일명:", 3);
    to_ = new QLineEdit(this);
    to_->setToolTip(qk("수신처의 E-Mail 주소를 표시합니다."));
    to_->setMaxLength(50);
    subject_ = new QLineEdit(this);
    subject_->setToolTip(qk("E-Mail 제목을 나타냅니다."));
    body_ = new QPlainTextEdit(this);
    body_->setToolTip(qk("E-Mail 본문 내용을 보여줍니다."));
    // Tab moves on instead of being typed, so the body loses the focus like the other boxes and
    // its text is stored then.
    body_->setTabChangesFocus(true);
    file_ = new QLineEdit(this);
    file_->setToolTip(qk("첨부 파일명을 보여줍니다.(webmail\\sending)"));
    file_->setMaxLength(45);
    grid->addWidget(to_, 0, 1);
    grid->addWidget(subject_, 1, 1);
    grid->addWidget(body_, 2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(file_, 1);
    viewer_ = new QPushButton(preview_picture(), QString(), this);
    viewer_->setToolTip(qk("E-Mail 자료를 보고 편집합니다."));
    mail_ = new QPushButton(mail_picture(), QString(), this);
    mail_->setToolTip(qk("E-Mail 송신창을 엽니다."));
    for (QPushButton* b : {viewer_, mail_}) {
        b->setAutoDefault(false);
        b->setIconSize(QSize(22, 22));
        b->setFixedSize(40, 32);
        bottom->addWidget(b);
    }
    grid->addLayout(bottom, 3, 1);
    grid->setRowStretch(2, 1);
    for (QLineEdit* box : {to_, subject_, file_}) core::leave_by_enter(box);
    for (QWidget* w : {static_cast<QWidget*>(to_), static_cast<QWidget*>(subject_),
                       static_cast<QWidget*>(body_), static_cast<QWidget*>(file_)})
        w->installEventFilter(this);

    // `textEdited` comes from typing and not from `setText`, so `show_boxes` does not mark these
    // boxes as changed. QPlainTextEdit has no such signal, which is why the body's handler asks
    // `showing_` instead.
    connect(to_, &QLineEdit::textEdited, this, [this](const QString& s) { logic_.edit_to(cp(s)); });
    connect(subject_, &QLineEdit::textEdited, this,
            [this](const QString& s) { logic_.edit_subject(cp(s)); });
    connect(body_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) logic_.edit_body(cp(body_->toPlainText()));
    });
    connect(file_, &QLineEdit::textEdited, this,
            [this](const QString& s) { logic_.edit_file(cp(s)); });
    connect(viewer_, &QPushButton::clicked, this,
            [this] { act([this] { logic_.view(); }, "viewer"); });
    viewer_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewer_, &QWidget::customContextMenuRequested, this,
            [this] { act([] { WebMail::choose_viewer(); }, "viewer"); });
    connect(mail_, &QPushButton::clicked, this, [this] {
        act([this] { logic_.mail(); }, "mail");
        // The composer is released by the mail button, whatever it opened.
        close_composer();
    });

    core::keep_form_size(this, QSize(kWidth, kHeight));
    const auto stored = datastore::window_position(form_name);
    core::place_form(
        this, stored ? std::optional<QPoint>(QPoint(stored->left, stored->top)) : std::nullopt);
    // Last, because `act` ends in `show_boxes`, which writes to boxes that must exist by now.
    fill();
}

webmail::~webmail() {
    // A newer composer may already stand in `lwm`, so the window clears only its own entry.
    if (core::g().lwm == this) core::g().lwm = nullptr;
}

// Runs one step of the logic and reports what it raises, since an exception must not pass through
// Qt's event loop. The boxes are drawn again after a failure too, so they show what the logic
// holds now. After closing they are left alone.
void webmail::act(const std::function<void()>& step, const char* where) {
    try {
        step();
    } catch (const std::exception& e) {
        core::report_screen_error(e, std::string("webmail.") + where);
    }
    if (!closed_) show_boxes();
}

void webmail::fill() {
    act([this] { logic_.fill(); }, "gotfocus");
}

void webmail::show_boxes() {
    showing_ = true;
    to_->setText(q(logic_.to));
    subject_->setText(q(logic_.subject));
    // Setting the same text again would throw the cursor to the start and drop the undo history,
    // so the body is replaced only when it differs.
    if (cp(body_->toPlainText()) != logic_.body) body_->setPlainText(q(logic_.body));
    file_->setText(q(logic_.file));
    showing_ = false;
}

bool webmail::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        core::recheck_on_activation(this, e, [self = QPointer<webmail>(this)] {
            // The guarded pointer turns null if the window is deleted before this runs; the second
            // test covers one that is closed but not yet deleted.
            if (self && !self->closed_) self->fill();
        });
    return QDialog::event(e);
}

bool webmail::eventFilter(QObject* watched, QEvent* e) {
    // `leave_file` needs the name as it stood on entry, to find the file to rename or to put the
    // old name back.
    if (e->type() == QEvent::FocusIn && watched == file_) logic_.enter_file();
    // Hiding the window takes the focus away too; after `close_composer` that must start no
    // further step.
    if (e->type() == QEvent::FocusOut && !closed_) {
        if (watched == to_) act([this] { logic_.leave_to(); }, "text1");
        if (watched == subject_) act([this] { logic_.leave_subject(); }, "text2");
        if (watched == body_) act([this] { logic_.leave_body(); }, "edit1");
        if (watched == file_) act([this] { logic_.leave_file(); }, "text3");
    }
    return QDialog::eventFilter(watched, e);
}

void webmail::reject() { close_composer(); }

void webmail::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        // An event that arrives before `closed_` is set becomes a call of `close_composer`, so
        // that pending text and the window position are stored first.
        close_composer();
        e->ignore();
        return;
    }
    // Not the dialog's own: that would reject, which is this closing again.
    QWidget::closeEvent(e);
}

void webmail::close_composer() {
    if (closed_) return;
    // What was typed into the box with the focus is kept.
    if (QWidget* f = focusWidget()) {
        if (f == to_) logic_.leave_to();
        if (f == subject_) logic_.leave_subject();
        if (f == body_) logic_.leave_body();
    }
    // Set before `close()`, so that `closeEvent` passes the event on instead of calling back here.
    closed_ = true;
    try {
        datastore::store_window_position(form_name, {x(), y()});
    } catch (const std::exception&) {
        // A position that cannot be stored is not worth a message at closing.
    }
    WebMail::close();
    if (core::g().lwm == this) core::g().lwm = nullptr;
    close();
}

webmail* open_webmail(const std::string& base_folder) {
    auto& g = core::g();
    // The old composer is closed before the new one is built, so its texts are stored before the
    // new one's first fill reads the settings. `lwm` is set again only once the constructor has
    // succeeded.
    if (g.lwm) g.lwm->close_composer();
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    webmail* form = nullptr;
    try {
        form = new webmail(base_folder, parent);
    } catch (const std::exception& e) {
        core::report_screen_error(e, "webmail.load");
        return nullptr;
    }
    g.lwm = form;
    core::show_form(form, form->to_box());
    return form;
}

}  // namespace orderdocs
