#include "DashboardSchemeHandler.h"

#include <QWebEngineUrlScheme>

namespace quillmere {

void DashboardSchemeHandler::registerScheme()
{
    QWebEngineUrlScheme scheme("quillmere");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // A secure origin of its own. Not CORS-enabled: pages of other origins
    // must never read its answers.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl DashboardSchemeHandler::start()
{
    return QUrl(QStringLiteral("quillmere://app/battery-dashboard.html"));
}

} // namespace quillmere
