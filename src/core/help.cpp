/*
 * Opens the help file at a topic and lets F1 do so throughout the application. An event filter on
 * the application catches the key, the parent chain of the widget supplies the topic, and
 * open_help makes sure of the file before show_help gives it to the installed viewer or, with
 * none, to the desktop. The key filter can only be installed once the application object exists.
 */
#include "core/help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <system_error>

#include "core/windows.h"
#include "platform/paths.h"

namespace core {

namespace {

HelpViewer& installed_viewer() {
    static HelpViewer viewer;
    return viewer;
}

bool desktop_view(const std::filesystem::path& file, int topic) {
    // Opening an address through the desktop needs a GUI application; a run without one gets
    // false.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    if (topic != 0) url.setFragment(QString::number(topic));
    return QDesktopServices::openUrl(url);
}

class HelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        // Once per key: where the key is first delivered.
        auto* w = static_cast<QWidget*>(watched);
        // Qt offers an unaccepted key press to the parent widgets in turn, and the filter sees
        // each delivery. Without a focus widget the window itself is the one that counts.
        QWidget* focus = QApplication::focusWidget();
        if (focus ? w != focus : !w->isWindow()) return false;
        const int topic = help_topic_of(w);
        if (topic < 0) return false;
        // The result is not used: the key is consumed even when no help could be shown.
        open_help(topic);
        return true;
    }
};

}  // namespace

std::filesystem::path help_file() { return platform::host_path("help\\morva95.hlp"); }

bool show_help(int topic) {
    const std::filesystem::path file = help_file();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    if (const HelpViewer& viewer = installed_viewer()) return viewer(file, topic);
    return desktop_view(file, topic);
}

bool open_help(int topic) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(help_file(), ec)) {
        const auto& offer = windows().offer_help_download;
        if (!offer || !offer()) return false;
    }
    // The file is looked for again, so an offer that reports success without leaving a file there
    // still ends in false.
    return show_help(topic);
}

int help_topic_of(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const QVariant topic = w->property("help_topic");
        // Topic 0 is a valid answer and ends the climb; only a widget without the property passes
        // the question to its parent.
        if (topic.isValid()) return topic.toInt();
    }
    return -1;
}

void install_help_key() {
    static QObject* installed = nullptr;
    if (installed || !qApp) return;
    installed = new HelpKey(qApp);
    qApp->installEventFilter(installed);
}

HelpViewer set_help_viewer(HelpViewer viewer) {
    // The caller can hand the returned viewer back later to restore it.
    HelpViewer before = std::move(installed_viewer());
    installed_viewer() = std::move(viewer);
    return before;
}

}  // namespace core
