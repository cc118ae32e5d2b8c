// The focus-return code on real widgets: the opener acts on its code
// whichever of the child's close and its own activation comes first, and
// always ends up acting on the child's final result.

#include "core/focus_return.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

void activate(QWidget* window) {
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(window, &e);
}

// An opener form with its action log, and a child that hands a result back
// the moment it closes (as a picker fills its return value).
struct Opening {
    QWidget opener;
    std::string result;             // the hand-over value the child writes
    std::vector<std::string> seen;  // "code=result" per action
    core::FocusReturn ret{&opener,
                          [this](const std::string& code) { seen.push_back(code + "=" + result); }};
    std::unique_ptr<QWidget> child = std::make_unique<QWidget>();

    Opening() {
        opener.show();
        ret.expect("pick", child.get());
        child->show();
    }
    void child_closes(const char* how) {
        result = "picked";
        if (std::string(how) == "close")
            child->close();
        else if (std::string(how) == "hide")
            child->hide();
        else
            child.reset();
    }
};

struct Order {
    const char* name;
    const char* how;      // how the child goes away
    bool activate_first;  // the opener is activated before the child has gone
    std::vector<std::string> expected;
};

void PrintTo(const Order& o, std::ostream* os) { *os << o.name; }

class FocusReturnOrder : public ::testing::TestWithParam<Order> {};

TEST_P(FocusReturnOrder, FinalResultIsActedOnWhateverTheOrder) {
    const Order& o = GetParam();
    Opening s;
    if (o.activate_first) activate(&s.opener);
    s.child_closes(o.how);
    if (!o.activate_first) activate(&s.opener);
    // Further activations after the child has gone do nothing.
    activate(&s.opener);
    EXPECT_EQ(s.seen, o.expected);
    EXPECT_EQ(s.ret.id3(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Orders, FocusReturnOrder,
    ::testing::Values(
        // The child closes before the opener hears of its activation: one action.
        Order{"CloseThenActivate", "close", false, {"pick=picked"}},
        Order{"HideThenActivate", "hide", false, {"pick=picked"}},
        Order{"DestroyThenActivate", "destroy", false, {"pick=picked"}},
        // The opener is activated first: it acts on what it finds, and again
        // on the final result when the child closes.
        Order{"ActivateThenClose", "close", true, {"pick=", "pick=picked"}},
        Order{"ActivateThenDestroy", "destroy", true, {"pick=", "pick=picked"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FocusReturn, CodeWithoutChildActsOnceOnTheNextActivationOnly) {
    QWidget form;
    std::vector<std::string> seen;
    core::FocusReturn ret(&form, [&](const std::string& code) { seen.push_back(code); });
    form.show();
    activate(&form);  // no code yet
    ret.expect("reload");
    activate(&form);
    activate(&form);
    EXPECT_EQ(seen, std::vector<std::string>{"reload"});

    // A code dropped before the activation is never acted on.
    ret.expect("recount");
    ret.clear();
    activate(&form);
    EXPECT_EQ(seen.size(), 1u);
}

TEST(FocusReturn, OneActionPerRealActivationOfAFormInsideAWindow) {
    // Every visible widget of a window hears its activation: a form placed
    // inside a window acts once per activation all the same.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* form = new QWidget;
    std::vector<std::string> seen;
    auto* ret = new core::FocusReturn(form, [&](const std::string& code) { seen.push_back(code); });
    layout->addWidget(form);
    form->setLayout(new QVBoxLayout);
    form->layout()->addWidget(new QLineEdit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The child stays open, so the code stays and every delivery would act.
    QWidget child;
    ret->expect("recount", &child);
    child.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&child));
    child.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&child));
    EXPECT_TRUE(seen.empty());

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    EXPECT_EQ(seen, std::vector<std::string>{"recount"});
    child.close();
    EXPECT_EQ(seen, (std::vector<std::string>{"recount", "recount"}));
    EXPECT_EQ(ret->id3(), "");
}

TEST(FocusReturn, ActionMayOpenTheNextChildAndIsNotReentered) {
    QWidget form;
    form.show();
    QWidget second;
    std::vector<std::string> seen;
    core::FocusReturn* ret = nullptr;
    core::FocusReturn r(&form, [&](const std::string& code) {
        seen.push_back(code);
        // A box of the action returning the focus to the form must not run it again.
        activate(&form);
        if (code == "first") ret->expect("second", &second);
    });
    ret = &r;
    QWidget first;
    r.expect("first", &first);
    first.show();
    first.close();
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
    EXPECT_EQ(r.id3(), "second");

    second.show();
    second.close();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(r.id3(), "");
}

TEST(FocusReturn, AChildNoLongerWatchedIsNoTrigger) {
    QWidget form;
    form.show();
    std::vector<std::string> seen;
    core::FocusReturn r(&form, [&](const std::string& code) { seen.push_back(code); });
    QWidget old_child, new_child;
    r.expect("a", &old_child);
    old_child.show();
    r.expect("b", &new_child);
    new_child.show();
    old_child.close();  // the first child went out of play when the second was opened
    EXPECT_TRUE(seen.empty());
    new_child.close();
    EXPECT_EQ(seen, std::vector<std::string>{"b"});
}

}  // namespace
