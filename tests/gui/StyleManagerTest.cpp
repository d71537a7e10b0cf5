/*
 * Checks that trySetStyle() answers an unknown name with false and one critical box, leaving the
 * application's sheet as it was, and applies a style it carries without any box.
 */
#include "gui/WindowTest.h"

#include "app/StyleManager.h"

#include <QApplication>

namespace {

TEST(Style, MissingStyleSaysSoAndStartUpGoesOn)
{
    // The sheet belongs to the whole application, so it is read before the call to compare
    // afterwards.
    const QString sheet = qApp->styleSheet();
    BoxCatcher catcher;
    EXPECT_FALSE(vellomar::StyleManager::trySetStyle(QStringLiteral("Storm"), true));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("Style 'Storm' not found"));
    EXPECT_EQ(catcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(catcher.boxes[0].buttons, QList<QMessageBox::StandardButton>{QMessageBox::Close});
    EXPECT_EQ(qApp->styleSheet(), sheet);

    MainWindow form;
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
}

TEST(Style, SkyIsCarriedAndAppliedByName)
{
    BoxCatcher catcher;
    EXPECT_TRUE(vellomar::StyleManager::trySetStyle(QStringLiteral("Sky"), true));
    EXPECT_TRUE(catcher.boxes.empty());
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab")));
}

} // namespace
