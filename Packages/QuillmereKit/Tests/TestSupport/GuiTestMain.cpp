#include <QApplication>

#include <gtest/gtest.h>

#ifdef QUILLMERE_DASHBOARD_SCHEME
#include "DashboardSchemeHandler.h"

#include <QQuickWindow>

// The web engine's own code frees some objects through a base of another
// size, which AddressSanitizer reports as a mismatch on every page load. It is
// the engine's, not ours: the programs that host the engine do without that
// one check, and keep every other.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// Qt Quick hands back the textures of a view that is gone (a combo box's
// recoloured arrow) only when another view draws: after a run whose last test
// closed such a view, they would be reported as leaks. One more view, shown
// until drawn, lets them go.
static void releaseClosedViewsTextures()
{
    QQuickWindow last;
    last.show();
    for (int tries = 0; tries < 20 && !last.isExposed(); ++tries)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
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
    const int result = RUN_ALL_TESTS();
#ifdef QUILLMERE_DASHBOARD_SCHEME
    releaseClosedViewsTextures();
#endif
    return result;
}
