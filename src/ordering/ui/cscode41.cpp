/*
 * Fills a grid with the rows of `cscode4`, restores the last place and highlight, and turns the
 * highlighted row into a result once. The keys, the double click, the lost focus and the dialog's
 * own accept and reject all meet in choose(). It finds the record through the number kept in the
 * grid row, does the work of the mode, stores the window memory, hides the window and runs the
 * callback. The result travels through the shared globals, so the callback reads it from there and
 * not from the window.
 */
#include "ordering/ui/cscode41.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/utility.h"
#include "core/windows.h"
#include "ordering/directory.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace ordering::ui {

namespace {

// A weak pointer: Qt clears it when the window deletes itself, so current_cscode41() then returns
// null without any reset here.
QPointer<cscode41> g_open;
constexpr const char* device = "cscode41";

xbase::Table& t(std::string_view alias) { return xbase::WorkAreas::global().get(alias); }
QString q(std::string_view cp949) { return platform::to_qstring(cp949); }
QString text(const char* keyword, const char* english, const char* local) {
    return q(xbase::rtrim(
        core::changedefine("grouping", keyword, xbase::K(english), xbase::K(local))));
}

}  // namespace

cscode41::cscode41(std::string mode, std::function<void()> done, QWidget* parent)
    : QDialog(parent), mode_(std::move(mode)), done_(std::move(done)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(text("form-caption", "Gruping Selection", "분류항목선택"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    grid_ = new QTableWidget(this);
    grid_->setColumnCount(2);
    grid_->setHorizontalHeaderLabels({text("col1-caption", "Item", "항목"),
                                      text("col2-caption", "code", "기호")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 110);
    grid_->installEventFilter(this);
    v->addWidget(grid_);
    resize(200, 250);

    xbase::Table& cats = t("cscode4");
    int row = 0;
    for (cats.go_top(); !cats.eof(); cats.skip(1), ++row) {
        grid_->insertRow(row);
        auto* item = new QTableWidgetItem(q(xbase::rtrim(cats.str("name"))));
        // The grid row number and the record number differ once the table is read through an
        // index, so the record number travels with the first cell; choose() and the restored
        // highlight both rely on it.
        item->setData(Qt::UserRole, static_cast<qulonglong>(cats.recno()));
        grid_->setItem(row, 0, item);
        grid_->setItem(row, 1, new QTableWidgetItem(q(xbase::rtrim(cats.str("code")))));
    }
    // The first row is the fallback highlight and stays when the remembered category is no longer
    // in the table.
    if (row > 0) grid_->setCurrentCell(0, 0);

    // The memory: left in model, top in 4 characters and the highlighted
    // category's record number in 3 behind it.
    const std::string memory = core::changeconfig("yl", device, "", "", "");
    const std::string model(xbase::trim(memory.substr(0, std::min<std::size_t>(20, memory.size()))));
    const std::string modelid = memory.size() > 20 ? memory.substr(20) : std::string();
    // Fixed positions: with "120" in the first 20 characters and " 340  7" behind them, the window
    // goes to x 120, y 340 and record 7 is highlighted. A tail of four to six characters gives the
    // position alone, and less than that centres the window.
    if (!model.empty() && modelid.size() >= 4) {
        move(std::atoi(model.c_str()), std::atoi(modelid.substr(0, 4).c_str()));
        const int recno = modelid.size() >= 7 ? std::atoi(modelid.substr(4, 3).c_str()) : 0;
        for (int r = 0; recno > 0 && r < grid_->rowCount(); ++r)
            if (grid_->item(r, 0)->data(Qt::UserRole).toInt() == recno) grid_->setCurrentCell(r, 0);
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
}

void cscode41::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        choose();
        return;
    }
    QDialog::keyPressEvent(e);
}

void cscode41::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // The check is put off to the next turn of the event loop and repeated there, so a change of
    // activation that is already over closes nothing. The weak pointer covers a window deleted in
    // between.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        QTimer::singleShot(0, this, [self = QPointer<cscode41>(this)] {
            if (self && !self->isActiveWindow()) self->choose();
        });
}

void cscode41::choose() {
    // The flag is set before any work because a message box below takes the activation away, and
    // hiding and closing can lead back here too; a second pass would issue another code.
    if (chosen_) return;
    chosen_ = true;
    auto& g = core::g();
    xbase::Table& cats = t("cscode4");
    const int row = grid_->currentRow();
    // Zero stands for no highlighted row: the mode's work is skipped, but the window memory is
    // still stored.
    std::uint32_t recno = 0;
    if (row >= 0 && grid_->item(row, 0) != nullptr)
        recno = static_cast<std::uint32_t>(grid_->item(row, 0)->data(Qt::UserRole).toULongLong());
    try {
        if (recno > 0) {
            cats.go(recno);
            if (mode_ == "register") {
                xbase::Table& companies = t("huncstmr");
                if (auto code = directory::issue_code(cats, companies)) {
                    issued_ = *code;
                    g.dctcode4 = *code;
                    g.dctname1 = xbase::pad_bytes(companies.str("ctname1"), 20);
                } else {
                    platform::message_box(
                        xbase::K("'") + std::string(xbase::trim(cats.str("name"))) +
                            xbase::K("' 분류의 번호가 모두 사용되어 코드를 발급할 수 없습니다."),
                        "morva95", platform::Buttons::ok, platform::Icon::exclamation);
                }
            } else if (mode_ == "search") {
                g.tdir(5) = directory::code_prefix(cats.str("code"));
            }
        }
        char top[8];
        std::snprintf(top, sizeof top, "%4d", y());
        char rec[8];
        std::snprintf(rec, sizeof rec, "%3u", recno % 1000);
        if (xbase::Table* config = xbase::WorkAreas::global().find("lconfig")) {
            core::changeconfig("yl", device, "", "", "");  // stands on the record
            config->replace("model", std::to_string(x()));
            config->replace("modelid", std::string(top) + rec);
            config->commit();
        }
    } catch (const std::exception& e) {
        // A failure is shown and not passed on, so the caller's callback still runs and the window
        // still closes.
        platform::message_box(e.what(), "morva95", platform::Buttons::ok, platform::Icon::stop);
    }
    // Hidden before the callback, so this window, which stays on top, does not cover what the
    // caller shows next; the form still exists while the callback runs.
    hide();
    if (done_) done_();
    close();
}

cscode41* open_cscode41(const std::string& mode, std::function<void()> done) {
    QWidget* parent = core::windows().main_window ? core::windows().main_window() : nullptr;
    auto* form = new cscode41(mode, std::move(done), parent);
    g_open = form;
    form->show();
    form->raise();
    form->activateWindow();
    form->grid()->setFocus();
    return form;
}

cscode41* current_cscode41() { return g_open.data(); }

}  // namespace ordering::ui
