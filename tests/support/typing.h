#pragma once

// Keys as a user types them: each goes to the widget that has the focus at
// that moment (a cell's editor once typing opened it), not to one widget
// chosen beforehand.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

inline void press_key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    if (w) QTest::keyClick(w, key, mods);
}

// Text keys; a character without a key code of its own (Hangul) goes as
// its text.
inline void type_text(const QString& text) {
    for (const QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        if (!w) return;
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace testsupport
