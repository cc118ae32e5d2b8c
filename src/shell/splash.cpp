/*
 * Shows a small start-up window whose logo moves until the window closes itself. The timer period
 * is chosen from the tables found in the program folder, and every timeout advances SplashMotion
 * and places the logo label at its new position. When the motion is done a flag is set, and the
 * timeout after that stops the timer and closes the window, which also deletes it. Both pictures
 * are optional: a drawn mark or a plain background stands in.
 */
#include "shell/splash.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <system_error>

#include "xbase/codepage.h"
#include "xbase/table.h"

namespace shell {

namespace fs = std::filesystem;

int splash_interval(const fs::path& folder) {
    std::error_code ec;
    // With ec, an exists check that fails counts as a missing file instead of throwing.
    auto has = [&](const char* name) { return fs::exists(xbase::find_nocase(folder, name), ec); };
    return (!has("olist.dbf") || has("lconfiga.dbf") || has("lconfigb.dbf")) ? 30 : 3;
}

std::string executable_date_text(const fs::path& executable) {
    const QFileInfo info(QString::fromStdString(executable.string()));
    if (!info.exists()) return {};
    return info.lastModified().toString(QStringLiteral("yyyy.MM.dd")).toStdString() + " 판";
}

bool picture_may_exist(const fs::path& file) {
    std::error_code ec;
    if (fs::exists(file, ec)) return true;
    const std::string prefix = file.filename().string() + ".";
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // A folder that cannot be read sets ec, which ends the loop and gives false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) return true;
    return false;
}

// From (300, 240), 144 steps bring left to 12 and 60 more bring top to 180. With the closing tick
// that makes 205 timeouts, nominally about 0.6 s at 3 ms or 6.2 s at 30 ms.
void SplashMotion::step() {
    if (left > 12)
        left -= 2;
    else
        --top;
}

namespace {

// The logo, or a plain mark in its place when the picture is not installed.
// A missing picture is not handed to the image reader: that would load
// every image plugin only to fail.
QPixmap logo_pixmap(const fs::path& bitmaps) {
    const fs::path file = bitmaps / "tlvlogo1.ico";
    const QIcon icon =
        picture_may_exist(file) ? QIcon(QString::fromStdString(file.string())) : QIcon();
    if (!icon.isNull()) {
        // An icon made from a file name is not null even when the file cannot be decoded, so the
        // pixmap has to be tested as well.
        QPixmap p = icon.pixmap(32, 32);
        if (!p.isNull()) return p;
    }
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 90, 170));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    painter.setPen(Qt::white);
    QFont f = painter.font();
    f.setBold(true);
    f.setPixelSize(18);
    painter.setFont(f);
    painter.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("M"));
    return p;
}

}  // namespace

introform::introform(const fs::path& folder, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("introform");
    setWindowTitle(QStringLiteral("Morva"));
    // The window must therefore be created with new, and pointers to it end with its closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(360, 280);
    const fs::path bitmaps = xbase::find_nocase(folder, "bitmaps");
    const QPixmap logo = logo_pixmap(bitmaps);
    setWindowIcon(QIcon(logo));

    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 360, 170);
    Image1->setAlignment(Qt::AlignCenter);
    const fs::path picture_file = xbase::find_nocase(bitmaps, "morva1.jpg");
    const QPixmap picture = picture_may_exist(picture_file)
                                ? QPixmap(QString::fromStdString(picture_file.string()))
                                : QPixmap();
    if (!picture.isNull())
        Image1->setPixmap(
            picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Image1->setStyleSheet(QStringLiteral("background: #e8eef6;"));

    Label1 = new QLabel(QString::fromUtf8("탈빅컴퓨터"), this);
    Label1->setGeometry(60, 200, 240, 24);
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Label1->setFont(big);

    Label2 = new QLabel(this);
    Label2->setGeometry(60, 228, 240, 20);
    const QString exe =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    Label2->setText(QString::fromStdString(executable_date_text(exe.toStdString())));

    Image2 = new QLabel(this);
    Image2->setPixmap(logo);
    Image2->setGeometry(motion_.left, motion_.top, 32, 32);

    Timer1 = new QTimer(this);
    Timer1->setInterval(splash_interval(folder));
    connect(Timer1, &QTimer::timeout, this, &introform::tick);
}

void introform::tick() {
    // Set by the tick before. Closing schedules the deletion of this object, so nothing more is
    // done with it here.
    if (closing_) {
        Timer1->stop();
        close();
        return;
    }
    motion_.step();
    Image2->move(motion_.left, motion_.top);
    // One more interval at the end, then the window goes.
    if (motion_.done()) closing_ = true;
}

introform* introform::open(const fs::path& folder) {
    auto* form = new introform(folder);
    // Without a screen the window is still shown, at the place the window system picks.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        form->move(area.center() - form->rect().center());
    }
    form->show();
    form->Timer1->start();
    return form;
}

}  // namespace shell
