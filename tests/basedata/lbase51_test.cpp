// The head-count screen's counters without tables: their formats, the
// 64-bit values a "$" counter holds, and the colours of the roles.

#include "basedata/ui/lbase51.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "basedata/headcount.h"

namespace {

using basedata::CounterFormat;
using basedata::ui::Spinner;

TEST(HeadCountFormats, DigitsByGroupSlotAndRole) {
    struct Case {
        int group, slot;
        char role;
        int focused, shown;
    } cases[] = {
        {1, 1, '+', 7, 7},   // a count of persons
        {1, 9, '$', 7, 10},  // a running total: ten digits until first focused
        {3, 4, '$', 9, 10},  // the day's total cost
        {3, 4, ' ', 9, 9},   // slot 4 of group B shows nine digits from the start
        {3, 6, ' ', 9, 7},   // slots 6 and 7 take nine digits once focused
        {3, 7, '$', 9, 10}, {3, 5, '$', 7, 10}, {3, 9, '#', 7, 7},
    };
    for (const Case& c : cases) {
        const CounterFormat f = basedata::counter_format(c.group, c.slot, c.role);
        EXPECT_EQ(f.focused_digits, c.focused) << c.group << c.slot << c.role;
        EXPECT_EQ(f.shown_digits, c.shown) << c.group << c.slot << c.role;
    }
}

TEST(HeadCountFormats, SpinnerHoldsTenDigitsShowsSeparatorsAndRefusesTooManyDigits) {
    Spinner s;
    s.set_format(basedata::counter_format(1, 9, '$'));
    s.set_value(9999999999);  // past a 32-bit spin box
    EXPECT_EQ(s.value(), 9999999999);
    EXPECT_EQ(s.findChild<QLineEdit*>()->text(), "9,999,999,999");
    QString text = "99999999999";
    int pos = 0;
    EXPECT_EQ(s.validate(text, pos), QValidator::Invalid);

    // A seven-digit counter takes seven digits and spins no further.
    Spinner count;
    count.set_format(basedata::counter_format(1, 1, '+'));
    count.set_value(9999998);
    EXPECT_EQ(count.findChild<QLineEdit*>()->text(), "9,999,998");
    text = "12345678";
    EXPECT_EQ(count.validate(text, pos), QValidator::Invalid);
    text = "1,234,567";
    EXPECT_EQ(count.validate(text, pos), QValidator::Acceptable);
    std::int64_t edited = -1;
    QObject::connect(&count, &Spinner::value_edited, [&](std::int64_t v) { edited = v; });
    count.stepBy(5);
    EXPECT_EQ(count.value(), 9999999);
    EXPECT_EQ(edited, 9999999);
    // A value set by the program is not cut to the format.
    count.set_value(123456789);
    EXPECT_EQ(count.value(), 123456789);
    EXPECT_EQ(count.findChild<QLineEdit*>()->text(), "123,456,789");
}

TEST(HeadCountFormats, RoleColours) {
    constexpr int navy = 0x000080, blue = 0x0000FF, yellow = 0xFFFF00, olive = 0x808000,
                  green = 0x008000, maroon = 0x800000, own = -1;
    struct Case {
        int group;
        char role;
        int counter, label;
    } cases[] = {
        {0, '+', navy, own},  {1, '+', navy, navy},   {3, '+', navy, navy},
        {1, '-', blue, blue}, {0, '@', yellow, own},  {1, '@', olive, olive},
        {2, '@', olive, own}, {1, '#', green, green}, {1, '!', green, green},
        {3, '#', own, own},   {1, '$', maroon, own},  {3, '$', maroon, green},
        {3, ' ', own, navy},  {1, ' ', own, own},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(basedata::counter_colour(c.group, c.role), c.counter) << c.group << c.role;
        EXPECT_EQ(basedata::label_colour(c.group, c.role), c.label) << c.group << c.role;
    }
}

}  // namespace
