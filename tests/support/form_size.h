#pragma once

// A form keeps the size it is laid out in, or more where its controls need
// more: it cannot be resized (so the window manager gives it no resize
// handle), and its controls fit in it.

#include <gtest/gtest.h>

#include <QLayout>
#include <QWidget>

namespace testsupport {

inline void expect_laid_out_size(const QWidget* form, QSize size) {
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_GE(form->minimumSize().width(), size.width());
    EXPECT_GE(form->minimumSize().height(), size.height());
    if (const QLayout* l = form->layout()) {
        const QSize need = l->totalMinimumSize();
        EXPECT_LE(need.width(), form->minimumSize().width());
        EXPECT_LE(need.height(), form->minimumSize().height());
    }
}

}  // namespace testsupport
