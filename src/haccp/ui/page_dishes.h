#pragma once

// The own controls of record page 1: the dish's name, its ingredient grid
// with the foodstuffs' PHF, wash and disinfect boxes, the process boxes,
// and the serving temperature and kept sample options. They show the dish
// of the list's current row; every change is written at once and the dish
// recoloured in the list.

#include <QAbstractTableModel>
#include <QWidget>
#include <array>
#include <cstdint>

#include "haccp/page_dishes.h"

namespace core {
class lcheckbox;
class lgrid;
class llabel;
class loptiongroup;
class ltextbox;
}  // namespace core

namespace haccp::ui {

class record_page;

// The ingredient lines of the shown dish. A PHF "No" shows as a half-set
// box, apart from the empty box of "not set"; a click on either ticks it.
class IngredientModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit IngredientModel(DishShown& dish, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reload();

signals:
    void flag_changed();

private:
    DishShown& dish_;
    std::array<QString, 4> headings_;
};

class page_dishes : public QWidget {
    Q_OBJECT
public:
    page_dishes(record_page& page, Screen& screen);

    core::ltextbox* ltextbox1() const { return name_; }
    core::lgrid* lgrid1() const { return grid_; }
    IngredientModel* ingredients() const { return model_; }
    // Lcheckbox5 .. Lcheckbox16.
    core::lcheckbox* lcheckbox(int n) const;
    core::loptiongroup* loptiongroup1() const { return heat_; }
    core::loptiongroup* loptiongroup3() const { return preserve_; }
    const DishShown& shown() const { return dish_; }

private:
    void show_dish(std::uint32_t recno);
    void show_values();
    // The list drawn again for the new colour, staying on its row.
    void recolour_list();

    record_page& page_;
    Screen& screen_;
    DishShown dish_;
    core::ltextbox* name_ = nullptr;
    core::lgrid* grid_ = nullptr;
    IngredientModel* model_ = nullptr;
    std::array<core::lcheckbox*, 12> boxes_{};  // Lcheckbox5 .. Lcheckbox16
    core::loptiongroup* heat_ = nullptr;
    core::loptiongroup* preserve_ = nullptr;
    bool updating_ = false;
};

// Page 1's own controls put into its column.
void add_dish_controls(record_page& page, Screen& screen);

}  // namespace haccp::ui
