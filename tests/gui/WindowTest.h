#pragma once

#include "app/BackgroundTask.h"
#include "app/ErrorBox.h"
#include "app/MainWindow.h"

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
    Qt::TextFormat format;
    Qt::TextInteractionFlags interaction;
    int width; // as the box would open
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
            boxes.push_back({box.windowTitle(), box.text(), box.icon(), buttons, box.parentWidget(), box.textFormat(),
                             box.textInteractionFlags(), box.sizeHint().width()});
        });
    }
    ~BoxCatcher() { vellomar::setMessageBoxHook({}); }

    std::vector<ShownBox> boxes;
};

using vellomar::MainWindow;

template <typename T = QWidget>
T *child(const QWidget &window, const char *name)
{
    T *w = window.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The lines of a text whose lines end in CR LF; a final empty line is not counted,
// so an empty text has none.
inline qsizetype lineCountOf(const QByteArray &text)
{
    const qsizetype breaks = text.count("\r\n");
    return text.endsWith('\n') || text.isEmpty() ? breaks : breaks + 1;
}

inline void click(const QWidget &window, const char *button)
{
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

// Clicks a command's button and waits until the work it started has ended.
inline void clickAndWait(const MainWindow &window, const char *button)
{
    click(window, button);
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isBusy(); }, 10000)) << button << " did not end";
}
