#include <QApplication>

#include <gtest/gtest.h>

// The views' tests need a widgets application: windows, pictures and fonts.
// They draw off screen, so they run alike with or without a display.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
