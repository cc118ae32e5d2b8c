#include "core/focus_return.h"

#include <QEvent>

namespace core {

FocusReturn::FocusReturn(QWidget* form, Action act)
    : QObject(form), form_(form), act_(std::move(act)) {
    // The form may not have its window yet (it is placed later); the filter
    // sits on the form and its window is looked up when an event arrives.
    form->installEventFilter(this);
    window_ = form->window();
    if (window_ != form) window_->installEventFilter(this);
}

FocusReturn::~FocusReturn() { unwatch(); }

void FocusReturn::expect(std::string code, QWidget* child) {
    unwatch();
    id3_ = std::move(code);
    if (!child || id3_.empty()) return;
    child_ = child;
    child->installEventFilter(this);
    child_gone_ = connect(child, &QObject::destroyed, this, [this] {
        child_ = nullptr;
        trigger(true);
    });
}

void FocusReturn::clear() {
    unwatch();
    id3_.clear();
}

void FocusReturn::unwatch() {
    if (child_) child_->removeEventFilter(this);
    if (child_gone_) disconnect(child_gone_);
    child_gone_ = {};
    child_ = nullptr;
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
    if (form_ && watched != child_ && form_->window() != window_) {
        // The form was moved into another window since the last event.
        if (window_ && window_ != form_) window_->removeEventFilter(this);
        window_ = form_->window();
        if (window_ != form_) window_->installEventFilter(this);
    }
    if (watched == child_ && child_) {
        // A hide that the window system makes (minimising) is no close.
        if (event->type() == QEvent::Hide && !event->spontaneous()) trigger(true);
    } else if (watched == window_ && event->type() == QEvent::WindowActivate) {
        trigger(false);
    }
    return false;
}

void FocusReturn::trigger(bool child_closed) {
    if (id3_.empty()) return;
    if (acting_) {
        // An activation while the action runs (its own message box closing)
        // is passed over; a close is kept for when the action has ended.
        if (child_closed) close_during_action_ = true;
        return;
    }
    const std::string code = id3_;
    // A child still watched has not closed yet (a close ends the watch).
    const bool child_open = !child_closed && child_;
    if (!child_open) clear();
    acting_ = true;
    close_during_action_ = false;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{acting_};
    act_(code);
    acting_ = false;
    if (close_during_action_ && !id3_.empty() && id3_ == code) {
        close_during_action_ = false;
        trigger(true);
    }
}

}  // namespace core
