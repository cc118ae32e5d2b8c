#pragma once

// The base controls of `lbase`: the toolkit's controls with the few defaults
// the screens rely on changed, so that screens built on them behave alike.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

class QButtonGroup;
class QRadioButton;

namespace core {

class l3dshape : public QFrame {
    Q_OBJECT
public:
    explicit l3dshape(QWidget* parent = nullptr);
};

class lcheckbox : public QCheckBox {
    Q_OBJECT
public:
    explicit lcheckbox(QWidget* parent = nullptr);
};

// Colours from its own properties, not from the system's window colours.
class leditbox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit leditbox(QWidget* parent = nullptr);
    void set_colors(const QColor& fore, const QColor& back);
};

class llabel : public QLabel {
    Q_OBJECT
public:
    explicit llabel(QWidget* parent = nullptr);
};

class llistbox : public QListWidget {
    Q_OBJECT
public:
    explicit llistbox(QWidget* parent = nullptr);
};

// Two buttons "Option1" and "Option2"; value 1, the first chosen.
class loptiongroup : public QGroupBox {
    Q_OBJECT
public:
    explicit loptiongroup(QWidget* parent = nullptr);
    int value() const;  // 1-based; 0 when none is chosen
    void set_value(int value);
    // Option `value` chosen, or none when no option has that number (a
    // value not yet set).
    void show_value(int value);
    // The group of the options, each with its number as its id.
    QButtonGroup* buttons() const;
    QRadioButton* button(int n) const;  // 1-based
    int button_count() const;
};

class lcommandbutton : public QPushButton {
    Q_OBJECT
public:
    explicit lcommandbutton(QWidget* parent = nullptr);
};

// A narrow command button that shows a standard picture and no text; `tooltip` is UTF-8.
lcommandbutton* picture_button(QWidget* parent, QStyle::StandardPixmap pixmap, const char* tooltip);

// A filled text box is left only by Enter or Tab, never by a skip of its
// own: Enter moves on to the next control as Tab does.
void leave_by_enter(QLineEdit* box);

// A form keeps the size it is laid out in, or the least its controls need
// where that is more (longer texts in the other language): it cannot be
// resized, so the window manager gives it no resize handle either.
void keep_form_size(QWidget* form, QSize designed);

// Wide enough to show a stored text of that many bytes whole, whatever
// its characters (a double-byte character is two bytes).
void fit_to_bytes(QLineEdit* box, int bytes);

// Entered by Tab or a click, the whole text is selected, so typing replaces
// the value; Enter leaves it as Tab does. Colours from its own properties.
class ltextbox : public QLineEdit {
    Q_OBJECT
public:
    explicit ltextbox(QWidget* parent = nullptr);
    void set_colors(const QColor& fore, const QColor& back);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool select_on_click_ = false;
};

// A drop-down list: the value can only be picked, never typed.
class lcombobox : public QComboBox {
    Q_OBJECT
public:
    explicit lcombobox(QWidget* parent = nullptr);
};

// No delete-mark or record-mark column; the whole current row highlighted.
class lgrid : public QTableView {
    Q_OBJECT
public:
    explicit lgrid(QWidget* parent = nullptr);
};

// Shows only its picture.
class ltoolbarbutton : public QPushButton {
    Q_OBJECT
public:
    explicit ltoolbarbutton(QWidget* parent = nullptr);
};

}  // namespace core
