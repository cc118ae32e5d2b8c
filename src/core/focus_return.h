#pragma once

// The focus-return code of a screen. Before opening a child screen whose
// result it needs, a screen sets a code (`id3`); it acts on that code when
// its window next becomes active, and also when the child closes. Window
// systems deliver the child's close and the opener's activation in either
// order, so both are triggers:
// - the child closes first: the action runs once, on the close, and the
//   later activation finds no code;
// - the opener is activated while the child is still open (the user came
//   back without closing it): the action runs and the code stays, so that
//   it runs again, on the child's final state, when the child closes.
// Actions are therefore written to be repeatable (read the hand-over value,
// reload a table). A code set without a child lasts until the next
// activation.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

namespace core {

class FocusReturn : public QObject {
public:
    using Action = std::function<void(const std::string& code)>;

    // `form` is the screen that owns this object (its parent); activation of
    // the form's window triggers the action.
    FocusReturn(QWidget* form, Action act);
    ~FocusReturn() override;

    // Sets the code before the child is opened. With a child, its close (or
    // its destruction) is a trigger too; a child set before is no longer
    // watched.
    void expect(std::string code, QWidget* child = nullptr);
    // Drops the code without acting.
    void clear();
    const std::string& id3() const { return id3_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trigger(bool child_closed);
    void unwatch();

    QPointer<QWidget> form_;
    QPointer<QWidget> window_;  // the form's window, watched for activation
    QPointer<QWidget> child_;
    QMetaObject::Connection child_gone_;
    Action act_;
    std::string id3_;
    bool acting_ = false;
    bool close_during_action_ = false;
};

}  // namespace core
