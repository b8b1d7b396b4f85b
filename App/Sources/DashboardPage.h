#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWindow;

namespace quillmere {

// The dashboard's page as its controller and bridge see it: something that
// runs script text in its main frame, knows which document it shows and
// whether the window it sits in can be seen. The web view implements it; the
// tests fake it. Main thread only.
class DashboardPage {
public:
    // Called with the text of the error when a script failed; never when it ran.
    using ScriptFailed = std::function<void(const QString& error)>;

    virtual ~DashboardPage() = default;

    // Runs script in the page's main frame. failed runs later, on the main
    // thread, only when the script did not run or threw.
    virtual void runScript(const QString& script, ScriptFailed failed) = 0;
    // The address of the document the main frame shows now; the bridge checks
    // its scheme on every request.
    virtual QUrl url() const = 0;
    // The page's own window is shown: exposed and not minimised
    // (DashboardPage::windowShows of that window).
    virtual bool isWindowVisible() const = 0;

    // Exposed on a screen and not minimised; false without a window.
    static bool windowShows(const QWindow* window);
    // script wrapped so that it reports how it went: the wrapped script's
    // value is the empty text when it ran, the error's text when it threw, and
    // no value at all when it could not even be parsed.
    static QString reporting(const QString& script);
};

} // namespace quillmere
