/*
 * decide() sorts an address into one of four outcomes by its scheme and by whether the user
 * clicked it, and follow() carries that outcome out for the web view.
 */
#include "DashboardNavigation.h"

#include "DashboardSchemeHandler.h"

#include "QuillmereCore/Logger.h"

namespace quillmere::DashboardNavigation {

Decision decide(const QUrl& url, bool linkActivated)
{
    const QString scheme = url.scheme().toLower();
    // Checked first, so an empty or scheme-less address is refused without reaching the logged
    // cases.
    if (url.isEmpty() || scheme.isEmpty())
        return Decision::cancel;
    if (scheme == QLatin1String(DashboardSchemeHandler::scheme))
        return Decision::allow;
    // Compared as the whole string, so about:blank with a query or fragment falls through to
    // block.
    if (url.toString() == QLatin1String("about:blank"))
        return Decision::allow;
    // An https address reached without a click, such as a redirect or a script's navigation, is
    // blocked, not opened.
    if (linkActivated && (scheme == QLatin1String("https") || scheme == QLatin1String("mailto")))
        return Decision::openOutside;
    return Decision::block;
}

bool follow(Decision decision, const QUrl& url, const std::function<void(const QUrl&)>& openOutside)
{
    switch (decision) {
    case Decision::allow:
        return true;
    case Decision::cancel:
        return false;
    case Decision::openOutside:
        if (openOutside)
            openOutside(url);
        break;
    case Decision::block:
        break;
    }
    // Said for every refusal, also for a link opened outside: the line shows
    // what the page tried, never the whole address.
    qCInfo(Logger::quillmere(LogCategory::dashboard), "Blocked navigation to %s", qUtf8Printable(url.scheme().toLower()));
    return false;
}

} // namespace quillmere::DashboardNavigation
