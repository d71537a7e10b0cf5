#include "gui/WindowTest.h"

#include "core/base/Messages.h"

#include <QApplication>

namespace {

TEST(ErrorBox, AddsAFullStopUnlessTheTextEndsAtOrBelowOne)
{
    const struct
    {
        const char *message;
        const char *shown;
    } cases[] = {
        {"abc", "abc."},  {"abc.", "abc."}, {"abc)", "abc)"},
        {"abc ", "abc "}, {"abc!", "abc!"}, {"Division by zero", "Division by zero."},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vellomar::errorBoxText(QString::fromLatin1(c.message)), QString::fromLatin1(c.shown)) << c.message;
    EXPECT_EQ(vellomar::errorBoxText(QString::fromUtf16(u"分行字符数必须大于0")),
              QString::fromUtf16(u"分行字符数必须大于0."));
    // A Chinese sentence's end takes no full stop after it, as the message of a lack
    // of memory once had.
    for (const char16_t *ended : {u"内存不足，容不下。", u"真的吗？", u"好！"})
        EXPECT_EQ(vellomar::errorBoxText(QString::fromUtf16(ended)), QString::fromUtf16(ended));
}

TEST(ErrorBox, AHandlersErrorIsShownAndTheWindowCarriesOn)
{
    MainWindow form;
    form.show();
    form.activateWindow();
    BoxCatcher catcher;
    vellomar::guarded([] { throw vellomar::Error("Something failed"); })();
    ASSERT_EQ(catcher.boxes.size(), 1u);
    const ShownBox &box = catcher.boxes.front();
    EXPECT_EQ(box.title, QStringLiteral("Vellomar"));
    EXPECT_EQ(box.text, QStringLiteral("Something failed."));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    EXPECT_EQ(box.owner, QApplication::activeWindow());
    // Wide enough that the title bar shows the whole title beside its buttons.
    EXPECT_GE(box.width, QFontMetrics(QApplication::font()).horizontalAdvance(box.title) + 150);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
