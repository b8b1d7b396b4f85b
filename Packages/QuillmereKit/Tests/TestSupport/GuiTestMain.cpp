#include <QApplication>

#include <gtest/gtest.h>

#ifdef QUILLMERE_DASHBOARD_SCHEME
#include "DashboardSchemeHandler.h"

// The web engine's own code frees some objects through a base of another
// size, which AddressSanitizer reports as a mismatch on every page load. It is
// the engine's, not ours: the programs that host the engine do without that
// one check, and keep every other.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

// The views' tests need a widgets application: windows, pictures and fonts.
// They draw off screen, so they run alike with or without a display.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef QUILLMERE_DASHBOARD_SCHEME
    // The web engine learns its schemes before the application exists.
    quillmere::DashboardSchemeHandler::registerScheme();
#endif
    // Qt Quick views and the web engine share one graphics context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
