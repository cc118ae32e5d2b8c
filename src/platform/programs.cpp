/*
 * Starts outside programs detached and hands web and mail addresses to the desktop or to an
 * installed opener. stored_program turns a stored path into a path that start_program can take. A
 * failed start throws, whereas a refused address only makes open_url return false. The opener
 * lives in one static slot that set_url_opener swaps.
 */
#include "platform/programs.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace platform {

void start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_folder) {
    QStringList args;
    for (const auto& a : arguments) args << QString::fromStdString(a);
    const QString name = QString::fromStdString(program.string());
    // startDetached reports only whether the process came up; how the program ends later is not
    // seen here.
    if (name.isEmpty() ||
        !QProcess::startDetached(name, args, QString::fromStdString(working_folder.string()))) {
        throw xbase::Error(xbase::errc::program_not_started,
                           "cannot start the program \"" + program.string() + "\"");
    }
}

namespace {
UrlOpener& installed_opener() {
    static UrlOpener opener;
    return opener;
}
}  // namespace

UrlOpener set_url_opener(UrlOpener opener) {
    UrlOpener before = std::move(installed_opener());
    installed_opener() = std::move(opener);
    return before;
}

bool open_url(std::string_view address) {
    QString text = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
    text = text.trimmed();
    // QDesktopServices needs a GUI application object, so without one the call is refused, unless
    // an installed opener takes the address instead.
    const bool recorded = static_cast<bool>(installed_opener());
    if (text.isEmpty() ||
        (!recorded && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)) {
        return false;
    }
    QUrl url(text, QUrl::TolerantMode);
    // "www.example.com" has no scheme; "c:\x" would parse as scheme "c".
    if (url.scheme().isEmpty()) url = QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == u"http" || scheme == u"https" || scheme == u"ftp";
    if (!url.isValid() || !(web || scheme == u"mailto")) return false;
    // A mailto address has no host, so only the web schemes must name one.
    if (web && url.host().isEmpty()) return false;
    if (recorded) return installed_opener()(url.toString(QUrl::FullyEncoded).toStdString());
    return QDesktopServices::openUrl(url);
}

std::filesystem::path stored_program(std::string_view stored) {
    while (!stored.empty() && (stored.front() == ' ' || stored.front() == '\t'))
        stored.remove_prefix(1);
    const std::string name(xbase::rtrim(stored));
    if (name.empty()) return {};
    const std::filesystem::path host = host_path(name);
    std::error_code ec;
    // A drive letter or separator means a definite place, so such a path is returned even when
    // nothing exists there. Only a bare name falls back to the search path.
    const bool bare = name.find_first_of("\\/:") == std::string::npos;
    if (std::filesystem::exists(host, ec) || !bare) return host;
    return std::filesystem::path(xbase::from_cp949(name));
}

}  // namespace platform
