#include "app/StyleManager.h"
#include "support/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char *argv[])
{
    // File permissions are part of what the window reports; as root they would not
    // apply, so the tests run as an ordinary user.
    if (!dropRoot())
        return 99;

    // The window is tested for real, on Qt's offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    vellomar::StyleManager::trySetStyle(QStringLiteral("Sky"), false);
    return RUN_ALL_TESTS();
}
