#pragma once

#include "DashboardSchemeSource.h"

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace quillmere {

// What the scheme gives one request: a body with its content type, or why not.
struct DashboardAnswer {
    enum class Failure {
        none,
        badURL,           // no URL, or one that cannot be read
        fileDoesNotExist, // nothing at that path (yet)
        denied,           // asked by a page that is not of the scheme's own origin
    };
    Failure failure = Failure::none;
    QByteArray contentType;
    QByteArray body;
    // Every answer is meant for this one request. Qt 6.4 cannot send a
    // header with a scheme's answer, so the profile keeps no cache instead.
    QByteArray cacheControl;

    friend bool operator==(const DashboardAnswer&, const DashboardAnswer&) = default;
};

// The application's own URL scheme, "quillmere", through which the dashboard's
// page reaches everything the application gives it: the built page and its
// scripts, the page's own files from the bundle, and pictures of apps. It
// answers at once, on the main thread, from the content as it stands.
class DashboardSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    static constexpr const char* scheme = "quillmere";
    static constexpr const char* iconPath = "/app-icon";

    explicit DashboardSchemeHandler(std::shared_ptr<DashboardSchemeSource> content, QObject* parent = nullptr);

    // Tells the web engine about the scheme; must run before the application
    // object exists.
    static void registerScheme();

    // The page's start address.
    static QUrl start();

    // The answer to a request for url made by a page of origin initiator
    // (empty when the application itself asked, as for the start page).
    static DashboardAnswer answer(const QUrl& url, const QUrl& initiator, DashboardSchemeSource& content);

    // The MIME type for the extension of a path's file name;
    // "application/octet-stream" when it has none or the extension is unknown.
    static QByteArray mimeType(const QString& path);

    // Answers the scheme in the profile, which is made to keep no cache.
    void installOn(QWebEngineProfile& profile);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    std::shared_ptr<DashboardSchemeSource> m_content;
};

} // namespace quillmere
