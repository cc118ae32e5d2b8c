/*
 * Adds a New button to a hygiene page and lets item names be typed in the list's first column.
 * Edits pass from the cell editor to `typed`, which keeps the record number and the text;
 * `store_name` later writes them through the list model and ends the edit with `name_left`. A
 * non-zero `typed_recno_` means that a name is waiting. A cursor move, focus leaving the list, the
 * page's `storing` signal and New all lead to `store_name`, which does nothing when no name waits.
 */
#include "haccp/ui/page_hygiene.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <utility>

#include "core/lbase.h"
#include "core/utility.h"
#include "haccp/page_hygiene.h"
#include "haccp/pages.h"
#include "haccp/screen.h"
#include "haccp/ui/record_page.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"

namespace haccp::ui {

// The name cells' editor: at most 20 bytes, typing sets the pending flag,
// Tab and Backtab leave the list as they leave any box.
class NameCells : public QStyledItemDelegate {
public:
    NameCells(hygiene_controls& controls, record_page& page)
        : QStyledItemDelegate(page.list()), controls_(controls), page_(page) {
        connect(this, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    // Esc closes the editor with this hint; after Enter or a focus change the text
                    // is committed to the model instead.
                    if (hint == QAbstractItemDelegate::RevertModelCache) controls_.reverted();
                });
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = qobject_cast<QLineEdit*>(editor);
        if (!box) return editor;
        // The record number is fixed when the editor opens, so the typing stays with its record
        // whatever row is current later.
        const std::uint32_t recno = page_.list_model()->recno_at(index.row());
        connect(box, &QLineEdit::textEdited, box, [this, box, recno](const QString& text) {
            const QString cut = platform::cut_to_bytes(text, hygiene_name_bytes);
            // `setText` does not emit `textEdited`, so the cut text does not come back into this
            // handler.
            if (cut != text) box->setText(cut);
            controls_.typed(recno, cut);
        });
        return editor;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(watched);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                // Back in the list the editor gives its text and closes;
                // the list takes no Tab itself, so the key moves the focus on.
                page_.list()->setFocus();
                // The modifiers are copied so that Shift+Tab still moves backwards. Returning true
                // keeps the base delegate from taking the key as a move to the next cell's editor.
                QKeyEvent again(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
                QCoreApplication::sendEvent(page_.list(), &again);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    hygiene_controls& controls_;
    record_page& page_;
};

hygiene_controls::hygiene_controls(record_page& page, Screen& screen)
    : QObject(&page), page_(page), screen_(screen) {
    new_ = new QPushButton(platform::to_qstring(new_item_text()), &page);
    new_->setObjectName("Command1");
    page.own_area()->addWidget(new_, 0, Qt::AlignLeft);
    page.own_area()->addStretch(1);
    connect(new_, &QPushButton::clicked, this, [this] { add_item(); });

    core::lgrid* list = page.list();
    list->setItemDelegateForColumn(0, new NameCells(*this, page));
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // A move to another row or column stores the name typed.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { store_name(); });
    // So does leaving the list for another control, page or window.
    connect(qApp, &QApplication::focusChanged, this, [this, list](QWidget*, QWidget* now) {
        // `now` is null when the whole application loses the focus, and the name is stored then
        // too. The cell editor is a descendant of the list, so opening it does not count as
        // leaving.
        if (typed_recno_ && !(now && (now == list || list->isAncestorOf(now)))) store_name();
    });
    connect(&page, &record_page::storing, this, [this] { store_name(); });
}

void hygiene_controls::typed(std::uint32_t recno, const QString& text) {
    // Only one name can wait, so typing in a second row first stores the name of the row before.
    if (typed_recno_ && typed_recno_ != recno) store_name();
    typed_recno_ = recno;
    typed_text_ = text;
    name_typed(screen_);
}

void hygiene_controls::reverted() {
    // Esc in the cell: the row goes back to what it showed before the typing.
    if (!typed_recno_) return;
    // `typed_recno_` stays set: the next `store_name` writes the old text back and still calls
    // `name_left`, which ends the edit begun by `name_typed`.
    ItemListModel* model = page_.list_model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->recno_at(row) == typed_recno_)
            typed_text_ = model->data(model->index(row, 0), Qt::EditRole).toString();
}

void hygiene_controls::store_name() {
    if (!typed_recno_) return;
    // Cleared before anything is written, so that a call coming in during the store finds no name
    // waiting and returns.
    const std::uint32_t recno = std::exchange(typed_recno_, 0);
    ItemListModel* model = page_.list_model();
    // The row is looked up by record number, since its position may have changed after a reload.
    // If it is gone, only `name_left` runs.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->recno_at(row) == recno)
            model->setData(model->index(row, 0), typed_text_, Qt::EditRole);
    name_left(screen_, page_.page(), recno);
}

void hygiene_controls::add_item() {
    store_name();
    const std::uint32_t recno = add_hygiene_item(page_.page());
    // 0 means that no item was added; the list then keeps its rows and its place.
    if (!recno) return;
    core::lgrid* list = page_.list();
    ItemListModel* model = page_.list_model();
    model->reload();
    list->scrollToTop();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->recno_at(row) == recno) {
            // This raises `currentChanged` and so `store_name`, which has nothing left to do after
            // the call at the top.
            list->setCurrentIndex(model->index(row, 0));
            list->scrollTo(model->index(row, 0));
        }
    list->setFocus();
}

// The page is the parent and deletes the controls; callers must not.
hygiene_controls* add_hygiene_controls(record_page& page, Screen& screen) {
    return new hygiene_controls(page, screen);
}

}  // namespace haccp::ui
