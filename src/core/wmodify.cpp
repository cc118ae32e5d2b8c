/*
 * Shows a table's rows in a modal grid and writes edited cells back to it. The model keeps only a
 * list of record numbers and reads field values from the table on demand, so painting or editing a
 * cell moves the table's shared record pointer. The window therefore notes the pointer before the
 * model is built and puts it back on closing.
 */
#include "core/wmodify.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/paths.h"
#include "platform/qtext.h"
#include "core/lbase.h"
#include "xbase/workareas.h"

namespace core {

TableModel::TableModel(xbase::Table& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    // The row list is taken once here; records appended later do not appear until a new model is
    // built.
    table_.scan([this](xbase::Table& t) {
        rows_.push_back(t.recno());
        return true;
    });
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.fields().size());
}

// Memo and general fields keep their surrounding blanks; the other types are trimmed of their
// padding.
QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    table_.go(recno_of(index.row()));
    const std::string bytes = table_.str(index.column());
    const char type = table_.field(index.column()).type;
    if (type == 'M' || type == 'G') return platform::to_qstring(bytes);
    return platform::field_text(bytes).trimmed();
}

// Row headings count grid positions, not record numbers: if record 2 is left out, record 3 is
// headed 2.
QVariant TableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return QString::fromStdString(table_.field(section).name).toLower();
    return section + 1;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const char type = table_.field(index.column()).type;
    // Pictures are binary: shown, not edited as text.
    if (type != 'G' && type != '0') f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const auto& field = table_.field(index.column());
    // The pointer may stand on whichever cell was read last, so it is set before replacing.
    table_.go(recno_of(index.row()));
    const QString text = value.toString();
    if (field.type == 'C')
        table_.replace(index.column(),
                       platform::to_field(text, static_cast<std::size_t>(field.width)));
    else
        table_.replace(index.column(), platform::from_qstring(text));
    table_.flush();
    emit dataChanged(index, index);
    return true;
}

wmodify::wmodify(QWidget* parent) : QDialog(parent) {
    setObjectName("wmodify");
    setWindowTitle(QStringLiteral("Windows for DataEdit"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowIcon(
        QIcon(QString::fromStdString((platform::host_path("bitmaps\\tlvlogo1.ico")).string())));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    grid_ = new lgrid(this);
    layout->addWidget(grid_);
    // Needs the size set above: on a 1920 by 1040 area, (959, 519) less (319, 209) puts the corner
    // at (640, 310).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void wmodify::browse(xbase::Table& table) {
    table_ = &table;
    // Read before the new model's scan runs through the table.
    recno_ = table.recno();
    delete model_;
    model_ = new TableModel(table, this);
    grid_->setModel(model_);
}

void wmodify::done(int result) {
    // No table is set if the dialog closes without a browse call.
    if (table_) table_->go(recno_);
    QDialog::done(result);
}

void browse_selected_table(QWidget* parent) {
    wmodify window(parent);
    window.browse(xbase::WorkAreas::global().current());
    window.exec();
}

}  // namespace core
