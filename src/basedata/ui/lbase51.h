#pragma once

// The head-count screen `lbase51`: 40 counters in four columns of ten (the
// count groups 8, 9, A and B), their line labels and column captions, and
// the buttons "완료", "영양"/"기초" and "new"/"삭제". Mode 0 edits the work
// path's meal-count template, mode 1 one day's counts. The rules are in
// basedata/headcount.h and basedata/mealcount.h; this form binds them.
//
// Modeless and on top of the other windows. A closed screen is kept hidden
// and serves the next opening.

#include <QAbstractSpinBox>
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

#include "basedata/headcount.h"

class QLabel;
class QPushButton;

namespace basedata::ui {

// A counter: a whole number of up to 64 bits (the running totals and money
// values pass what a 32-bit spin box holds), shown with thousands
// separators, and without them while it has the focus. It takes as many
// digits as its format allows; a value set by the program is never cut to
// the format.
class Spinner : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);

    std::int64_t value() const { return value_; }
    // Sets the value without a signal.
    void set_value(std::int64_t v);
    void set_format(const CounterFormat& f);
    bool focused_once() const { return focused_once_; }
    std::int64_t maximum() const;

    QString text_of(std::int64_t v) const;  // as shown now
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    // A typed or spun change.
    void value_edited(std::int64_t value);

protected:
    StepEnabled stepEnabled() const override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void show_value();
    void typed(const QString& text);

    std::int64_t value_ = 0;
    CounterFormat format_{};
    bool focused_once_ = false;
    bool showing_ = false;
};

class lbase51 : public QDialog {
    Q_OBJECT
public:
    // Mode 0 (template) or 1 (day) and the title of a day. Opens the tables
    // and shows the counters; raises what opening them raises.
    lbase51(int mode, const std::string& title, QWidget* parent = nullptr);
    ~lbase51() override;

    HeadCounts& session() { return session_; }
    Spinner* spinner(int index) const { return spinners_[std::size_t(index)]; }
    QLabel* column_caption(int group) const { return captions_[std::size_t(group)]; }
    QLabel* line_label(int group, int slot) const;  // groups 9 and B
    QPushButton* done_button() const { return done_; }
    QPushButton* button1() const { return button1_; }
    QPushButton* button2() const { return button2_; }
    bool closed() const { return closed_; }
    // Asks for the counts when a new day has none fed (after the window is shown).
    void ask_for_counts();
    bool asks_for_counts() const { return ask_; }

    // What the controls do (the handlers call these; tests too).
    void type(int index, std::int64_t value);
    void press_done();
    void press_button1();  // "영양" or "기초"
    void press_button2();  // "new" or "삭제"
    // The focus came back to a control of the window while a replacement waits.
    void focus_returned(QWidget* control);
    void close_screen();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    friend lbase51* open_lbase51(int mode, const std::string& title);
    // Opens the tables and binds the counters for an opening (the form may
    // be one that closed before and was kept hidden).
    void init(int mode, const std::string& title);
    void build();
    void show_counters();
    void show_values();
    void press_nutrition();
    void press_rebuild();
    void press_new();
    void press_delete();
    void finish_close();

    HeadCounts session_;
    std::string title_;
    std::array<Spinner*, kCounters> spinners_{};
    std::array<QLabel*, 4> captions_{};
    std::array<QLabel*, 20> line_labels_{};  // Label10 .. Label29
    QPushButton* done_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    bool ask_ = false;
    bool showing_ = false;
    bool closed_ = false;
    bool closing_ = false;
    bool destroying_ = false;
    int deferred_ = 0;  // > 0 while "영양" runs: a close request waits
    bool close_wanted_ = false;
};

// The registry's opener: the screen with mode and title, shown, asking for
// the counts of a new day without persons fed.
lbase51* open_lbase51(int mode, const std::string& title);
// The screen opened last, while it is open.
lbase51* current_lbase51();

}  // namespace basedata::ui
