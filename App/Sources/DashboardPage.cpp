#include "DashboardPage.h"

#include <QWindow>

namespace quillmere {

bool DashboardPage::windowShows(const QWindow* window)
{
    return window && window->isExposed() && !(window->windowStates() & Qt::WindowMinimized);
}

QString DashboardPage::reporting(const QString& script)
{
    // The script stands on lines of its own, so a last line comment cannot
    // swallow the wrapper's end.
    return QStringLiteral("(() => {\ntry {\n") + script
        + QStringLiteral("\n} catch (error) {\n"
                         "  const text = String(error && error.message !== undefined ? error.message : error);\n"
                         "  return text === '' ? 'Error' : text;\n"
                         "}\nreturn '';\n})()");
}

} // namespace quillmere
