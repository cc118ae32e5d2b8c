#pragma once

// The order e-mail composer "WebMail": the address, subject, body and file
// name of the current supplier's order e-mail, the viewer button and the
// mail button. Its logic is orderdocs/webmail.h. Modeless; one at a time,
// held in the global `lwm`.

#include <QDialog>
#include <QIcon>
#include <functional>
#include <string>

#include "orderdocs/webmail.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orderdocs {

class webmail : public QDialog {
    Q_OBJECT
public:
    // `base_folder` (stored form) holds the contact tables. Raises what the
    // opening raises.
    explicit webmail(std::string base_folder, QWidget* parent = nullptr);
    ~webmail() override;

    WebMail& logic() { return logic_; }
    QLineEdit* to_box() const { return to_; }
    QLineEdit* subject_box() const { return subject_; }
    QPlainTextEdit* body_box() const { return body_; }
    QLineEdit* file_box() const { return file_; }
    QPushButton* viewer_button() const { return viewer_; }
    QPushButton* mail_button() const { return mail_; }

    // The focus handler: the boxes filled for the current supplier.
    void fill();
    void close_composer();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void show_boxes();
    void act(const std::function<void()>& step, const char* where);

    WebMail logic_;
    bool closed_ = false;
    bool showing_ = false;
    QLineEdit *to_ = nullptr, *subject_ = nullptr, *file_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QPushButton *viewer_ = nullptr, *mail_ = nullptr;
};

// Creates the composer into `lwm` (closing the one open) and shows it; null
// when it could not open (the error reported).
webmail* open_webmail(const std::string& base_folder);

// The two pictures the composer and the order print screen show.
QIcon mail_picture();
QIcon preview_picture();

}  // namespace orderdocs
