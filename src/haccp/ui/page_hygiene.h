#pragma once

// The hygiene pages' own controls: the New button, and the item names typed
// into the list, stored when the cursor moves on within the list or leaves
// it.

#include <QObject>
#include <QString>
#include <cstdint>

class QPushButton;

namespace haccp {
class Screen;
}

namespace haccp::ui {

class record_page;

class hygiene_controls : public QObject {
    Q_OBJECT
public:
    hygiene_controls(record_page& page, Screen& screen);

    QPushButton* command1() const { return new_; }
    // New: the item added, its row current at the end of the list, the list
    // focused for its name.
    void add_item();

private:
    // A name typed into the list row `recno_` is stored.
    void store_name();
    void typed(std::uint32_t recno, const QString& text);
    void reverted();

    record_page& page_;
    Screen& screen_;
    QPushButton* new_ = nullptr;
    std::uint32_t typed_recno_ = 0;  // the row typed into, while id3 is 3
    QString typed_text_;
    friend class NameCells;
};

// Puts the controls on a hygiene page (3, 10, 11 or 12).
hygiene_controls* add_hygiene_controls(record_page& page, Screen& screen);

}  // namespace haccp::ui
