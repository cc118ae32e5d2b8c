// morva95p: prints the one job waiting in the print hand-off and ends.

#include <QApplication>

#include "printrunner/render.h"
#include "printrunner/runner.h"
#include "xbase/error.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // No display name: the windowing system would add it to the preview's
    // title, which is the job's caption alone.
    QApplication::setApplicationName(QStringLiteral("morva95p"));
    printrunner::ensure_fonts();
    try {
        printrunner::run(printrunner::setpath());
    } catch (const xbase::Error& e) {
        printrunner::errhand(e.code(), e.what());
    } catch (const std::exception& e) {
        printrunner::errhand(0, e.what());
    }
    return 0;
}
