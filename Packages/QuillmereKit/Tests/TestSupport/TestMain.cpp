#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary runs inside a Qt application, so that event loops, queued
// calls and D-Bus work as they do in the programs.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
