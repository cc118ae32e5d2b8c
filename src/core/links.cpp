/*
 * Turns stored contact texts into percent-encoded links, or into a message saying why not. Each
 * function decodes and trims the address first; a blank one gives an empty result, otherwise just
 * one of link and refusal is filled. The mail link with subject and body extends the plain one.
 */
#include "core/links.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include "xbase/codepage.h"

namespace core {

namespace {

QString text_of(std::string_view stored) {
    return QString::fromStdString(xbase::from_cp949(xbase::trim(stored))).trimmed();
}

std::string encoded(const QString& text) { return QUrl::toPercentEncoding(text).toStdString(); }

}  // namespace

Handover web_handover(std::string_view stored) {
    Handover h;
    const QString text = text_of(stored);
    if (text.isEmpty()) return h;
    // "name:" before anything but a port number is a scheme of its own.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    const auto m = scheme.match(text);
    QString address = text;
    // "ftp:x" matches and is refused; "host:8080" does not, because a digit follows the colon, and
    // gets the prefix below.
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        if (name != u"http" && name != u"https") {
            h.refusal = "http 또는 https 주소만 열 수 있습니다.\n" + text.toStdString();
            return h;
        }
    } else {
        address = QStringLiteral("http://") + text;
    }
    const QUrl url(address, QUrl::TolerantMode);
    // A bare "http:" passes the scheme check but has no host, so it ends here.
    if (!url.isValid() || url.host().isEmpty()) {
        h.refusal = "인터넷 주소가 올바르지 않습니다.\n" + text.toStdString();
        return h;
    }
    h.url = url.toString(QUrl::FullyEncoded).toStdString();
    return h;
}

Handover mail_handover(std::string_view stored) {
    Handover h;
    const QString text = text_of(stored);
    if (text.isEmpty()) return h;
    if (text.contains('?') || text.contains('&')) {
        h.refusal = "E-Mail 주소에는 ? 와 & 를 쓸 수 없습니다.\n" + text.toStdString();
        return h;
    }
    h.url = "mailto:" + QUrl::toPercentEncoding(text, "@").toStdString();
    return h;
}

Handover mail_handover(std::string_view stored, std::string_view subject, std::string_view body) {
    Handover h = mail_handover(stored);
    // Blank or refused address: passed on without subject or body.
    if (h.url.empty()) return h;
    QString lines = QString::fromStdString(xbase::from_cp949(body));
    // Must come before the encoding, which would turn "^" into "%5E".
    lines.replace(QLatin1Char('^'), QStringLiteral("\r\n"));
    h.url += "?subject=" + encoded(QString::fromStdString(xbase::from_cp949(subject))) +
             "&body=" + encoded(lines);
    return h;
}

}  // namespace core
