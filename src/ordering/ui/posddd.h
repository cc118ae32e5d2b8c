#pragma once

// The postal-code and area-code picker `posddd` ("우편번호,DDD 편집"): the
// region, district and locality lists, the consonant buttons, the quick
// search over the flattened addresses and OK writing the postal code, area
// code and address into the row of tdir(4) (ordering/postal.h). On top of
// the other windows, without a close box: OK, Cancel ("종료" when opened for
// looking up only) or Esc close it. Modeless; one at a time.

#include <QDialog>
#include <vector>

#include "ordering/postal.h"

class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;

namespace ordering::ui {

class AddressModel;

class posddd : public QDialog {
    Q_OBJECT
public:
    // Opens the tables and fills the lists; raises what that raises, before
    // the window is shown (the tables are closed again then).
    explicit posddd(QWidget* parent = nullptr);
    ~posddd() override;

    const postal::Picker& picker() const { return picker_; }
    QComboBox* list(postal::List l) const;  // the region, district or locality list
    QListView* search_list() const { return search_list_; }
    QLineEdit* search_box() const { return search_box_; }
    QLineEdit* code_box() const { return posnum_; }
    QLineEdit* ddd_box() const { return ddd_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QPushButton* consonant_button(int i) const { return consonants_.at(i); }
    bool finished() const { return finished_; }

    // The commands, as the buttons and keys run them.
    void choose(postal::List l, int index);   // an entry of a list chosen
    void press_consonant(int i);               // "가" ... "하"
    void leave_search();                       // the quick search box left
    void ok();                                 // "확인", Enter or a double click on a search row
    void cancel();                             // "취소" / "종료", Esc

protected:
    void reject() override { cancel(); }
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fill(postal::List l);
    void fill_all();
    void show_codes();
    void activate(postal::List l);
    void finish(bool write);

    postal::Picker picker_;
    std::vector<std::vector<postal::Entry>> entries_;  // regions, districts, localities
    QComboBox* lists_[3] = {};
    QRadioButton* markers_[4] = {};
    QLineEdit *posnum_ = nullptr, *ddd_ = nullptr, *search_box_ = nullptr;
    QListView* search_list_ = nullptr;
    AddressModel* model_ = nullptr;
    std::vector<QPushButton*> consonants_;
    QPushButton *ok_ = nullptr, *cancel_ = nullptr;
    bool filling_ = false;
    bool finished_ = false;
    bool tables_open_ = false;
};

// The registry's opener: an open picker is cancelled first. An error of the
// table store is reported the application's way and no window is left.
posddd* open_posddd();
posddd* current_posddd();

}  // namespace ordering::ui
