#pragma once

#include <QUrl>

#include <functional>

namespace quillmere {

// Which addresses the dashboard's web view may load. The page and everything
// it fetches come over the application's own scheme; nothing of the web
// reaches it. A link the user clicks to a secure web page or a mail address
// opens in the user's own application instead.
namespace DashboardNavigation {

enum class Decision {
    allow,       // the dashboard scheme (any letter case) or "about:blank"
    cancel,      // no address or no scheme: refused, not worth a log line
    openOutside, // an "https" or "mailto" link the user clicked: opened outside, refused here, logged
    block,       // anything else: refused and logged
};

Decision decide(const QUrl& url, bool linkActivated);

// Follows the decision: opens the URL outside when asked, logs the refusal
// "Blocked navigation to <scheme>", and returns whether the view may load it.
bool follow(Decision decision, const QUrl& url, const std::function<void(const QUrl&)>& openOutside);

} // namespace DashboardNavigation
} // namespace quillmere
