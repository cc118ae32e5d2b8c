#pragma once

// The supplier grouping chooser `cscode41`: the categories of `cscode4`
// (open, in the order of tag `c`) in a grid on top; Esc, Enter, a double
// click or the loss of the focus close it with the highlighted category.
// "register" issues that category's next company code into the current
// `huncstmr` row (dctcode4/dctname1 follow); "search" hands back its code
// prefix in tdir(5). Every closing stores the window memory.

#include <QDialog>
#include <functional>
#include <string>

class QTableWidget;

namespace ordering::ui {

class cscode41 : public QDialog {
    Q_OBJECT
public:
    cscode41(std::string mode, std::function<void()> done, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    // The closing with the highlighted category; once.
    void choose();
    // The code "register" issued; empty when none (past the number space).
    const std::string& issued() const { return issued_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void reject() override { choose(); }
    void accept() override { choose(); }

private:
    std::string mode_;
    std::function<void()> done_;
    QTableWidget* grid_ = nullptr;
    std::string issued_;
    bool chosen_ = false;
};

// Opens the chooser; `done` runs once it has closed.
cscode41* open_cscode41(const std::string& mode, std::function<void()> done);
cscode41* current_cscode41();

}  // namespace ordering::ui
