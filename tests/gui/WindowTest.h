#pragma once

#include "ErrorBox.h"
#include "Unit1.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// What a message box showed, caught instead of shown.
struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QList<QMessageBox::StandardButton> buttons;
    QWidget *owner;
};

class BoxCatcher
{
public:
    BoxCatcher()
    {
        vellomar::setMessageBoxHook([this](QMessageBox &box) {
            QList<QMessageBox::StandardButton> buttons;
            for (QAbstractButton *b : box.buttons())
                buttons.append(box.standardButton(b));
            boxes.push_back({box.windowTitle(), box.text(), box.icon(), buttons, box.parentWidget()});
        });
    }
    ~BoxCatcher() { vellomar::setMessageBoxHook({}); }

    std::vector<ShownBox> boxes;
};

template <typename T = QWidget>
T *child(const QWidget &form, const char *name)
{
    T *w = form.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void click(const QWidget &form, const char *button)
{
    QTest::mouseClick(child<QPushButton>(form, button), Qt::LeftButton);
}
