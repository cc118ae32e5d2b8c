#pragma once

// The market price survey window `pricelist` ("시장 물가 조사"), held in
// core::g().oprcl: the category tree on the left, the survey documents and
// their header on the right, the line grid of prices at three markets
// below. The logic is in ordering/pricelist.h. Not registered as an open
// screen: closing the other screens leaves it; it closes only by the user.

#include <QDialog>
#include <string>

#include "basedata/price_survey_port.h"
#include "core/screens.h"
#include "ordering/pricelist.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace ordering {

class pricelist : public QDialog, public basedata::PriceSurveyPort {
    Q_OBJECT
public:
    // Opens the tables (raises what they raise, before the window shows)
    // and builds the tree; `period` is the 33-byte period text.
    explicit pricelist(const std::string& period, QWidget* parent = nullptr);
    ~pricelist() override;

    // A new period from the launcher: documents made afterwards take it.
    void set_period(const std::string& period);

    // PriceSurveyPort
    xbase::Table& categories() override;
    xbase::Table& items() override;
    xbase::Table& lines() override;
    xbase::Table& documents() override;
    bool document_view() const override;
    void refresh_lines() override;
    void focus_lines() override;

    QTreeWidget* tree() const { return tree_; }
    QTableWidget* line_grid() const { return grid_; }
    QTableWidget* document_list() const { return docs_; }
    QComboBox* mode_box() const { return mode_; }
    QLineEdit* name_box() const { return name_; }
    QLineEdit* number_box() const { return number_; }
    QPushButton* button(const QString& caption) const;
    std::string current_path() const { return category_.path(); }
    SurveyMode mode() const;

    // The node click (`checkbuttons`).
    void checkbuttons();
    // The mode box's entry n (1..4).
    void set_mode(int n);
    // g1color: the background of a name cell.
    static QColor g1color(bool all, bool in_category);

protected:
    void closeEvent(QCloseEvent* e) override;
    // Esc closes the window with its ordinary closing.
    void reject() override { close(); }
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void build_tree();
    void fill_documents();
    void document_changed();
    void apply_scope();
    void add_main();
    void add_sub();
    void delete_node();
    void rename(QTreeWidgetItem* node, const QString& name);
    void cell_edited(int row, int column);
    void mode_command();
    void print(const char* how);
    void tree_failed(const std::exception& e);
    QTreeWidgetItem* node_of(const Category& c) const;

    SurveyPeriod period_;
    Category category_;
    std::string cnextkey_;
    std::string old_number_;
    bool filling_ = false;
    bool closing_ = false;
    bool loading_ = false;

    QTreeWidget* tree_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton *add_main_ = nullptr, *add_sub_ = nullptr, *delete_node_ = nullptr;
    QComboBox* mode_ = nullptr;
    QTableWidget* docs_ = nullptr;
    QLineEdit *number_ = nullptr, *date_ = nullptr, *weekday_ = nullptr;
    QWidget* header_ = nullptr;
    QLineEdit *market_[3] = {}, *note1_ = nullptr, *note2_ = nullptr;
    QPlainTextEdit* note3_ = nullptr;
    QPushButton* shrink_ = nullptr;
    QComboBox* kind_ = nullptr;
    QRadioButton *group_all_ = nullptr, *group_main_ = nullptr, *group_sub_ = nullptr;
    QCheckBox* adjusted_ = nullptr;
    QPushButton *preview_ = nullptr, *print_ = nullptr, *command_ = nullptr;
    QWidget* print_side_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QRadioButton *by_category_ = nullptr, *everything_ = nullptr;
    QComboBox* order_ = nullptr;
};

// The registry's opener: creates the window into oprcl unless one is held,
// hands it the period and shows it. An error of the table store is
// reported the application's way and no window is left.
pricelist* open_pricelist(const core::ScreenArgs& with);

}  // namespace ordering
