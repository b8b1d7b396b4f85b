#include "DashboardSchemeHandler.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <optional>

namespace quillmere {

namespace {

// One item of a URL's query: a name and, when an "=" followed it, a value.
struct DashboardQueryItem {
    QString name;
    std::optional<QString> value;
};

// The query's items, percent-decoded, in order. Parsed by hand: an item
// written without "=" has no value, while "path=" has an empty one.
std::vector<DashboardQueryItem> dashboardQueryItems(const QUrl& url)
{
    std::vector<DashboardQueryItem> items;
    if (!url.hasQuery())
        return items;
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& part : query.split('&')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            items.push_back({QUrl::fromPercentEncoding(part), std::nullopt});
        else
            items.push_back({QUrl::fromPercentEncoding(part.left(equals)),
                             QUrl::fromPercentEncoding(part.mid(equals + 1))});
    }
    return items;
}

// The first item of that name's value; none when it is missing or has none.
std::optional<QString> firstValue(const std::vector<DashboardQueryItem>& items, const QString& name)
{
    for (const DashboardQueryItem& item : items) {
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

const QByteArray noStore = QByteArrayLiteral("no-store");

} // namespace

DashboardSchemeHandler::DashboardSchemeHandler(std::shared_ptr<DashboardSchemeSource> content, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_content(std::move(content))
{
    Q_ASSERT(m_content);
}

void DashboardSchemeHandler::registerScheme()
{
    QWebEngineUrlScheme own(scheme);
    own.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // A secure origin of its own. Not CORS-enabled: pages of other origins
    // must never read its answers.
    own.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(own);
}

QUrl DashboardSchemeHandler::start()
{
    return QUrl(QStringLiteral("quillmere://app/battery-dashboard.html"));
}

DashboardAnswer DashboardSchemeHandler::answer(const QUrl& url, const QUrl& initiator, DashboardSchemeSource& content)
{
    // Only our own page, or the application loading it, may read what the
    // scheme holds: any other page could lift the whole history through a
    // script tag or a picture.
    if (!initiator.isEmpty() && initiator.scheme() != QLatin1String(scheme))
        return {DashboardAnswer::Failure::denied, {}, {}, {}};
    if (url.isEmpty() || !url.isValid())
        return {DashboardAnswer::Failure::badURL, {}, {}, {}};

    const QString path = url.path(QUrl::FullyDecoded);
    if (path == QLatin1String(iconPath)) {
        const std::vector<DashboardQueryItem> items = dashboardQueryItems(url);
        const std::optional<QString> filePath = firstValue(items, QStringLiteral("path"));
        const QByteArray png = filePath
            ? content.icons().iconForPath(*filePath)
            : content.icons().iconForName(firstValue(items, QStringLiteral("name")).value_or(QString()));
        return {DashboardAnswer::Failure::none, QByteArrayLiteral("image/png"), png, noStore};
    }

    // The page's own files first, then what the last build made.
    const QString relative = path.mid(1);
    std::optional<QByteArray> body;
    if (const std::optional<QString> assets = content.assets())
        body = DashboardPages::asset(relative, *assets);
    if (!body) {
        if (const std::shared_ptr<const DashboardPages> pages = content.pages())
            body = pages->file(relative);
    }
    if (!body)
        return {DashboardAnswer::Failure::fileDoesNotExist, {}, {}, {}};
    return {DashboardAnswer::Failure::none, mimeType(path), std::move(*body), noStore};
}

QByteArray DashboardSchemeHandler::mimeType(const QString& path)
{
    const QString fileName = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the extension counts: a name the database knows whole ("Makefile")
    // has no type here.
    if (dot <= 0 || dot == fileName.size() - 1)
        return QByteArrayLiteral("application/octet-stream");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + fileName.mid(dot + 1),
                                                           QMimeDatabase::MatchExtension);
    return type.name().toUtf8();
}

void DashboardSchemeHandler::installOn(QWebEngineProfile& profile)
{
    // Every answer is for one request only: nothing of it may be kept.
    profile.setHttpCacheType(QWebEngineProfile::NoCache);
    profile.installUrlSchemeHandler(scheme, this);
}

void DashboardSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    DashboardAnswer reply = answer(job->requestUrl(), job->initiator(), *m_content);
    switch (reply.failure) {
    case DashboardAnswer::Failure::none: {
        auto* body = new QBuffer(job);
        body->setData(reply.body);
        job->reply(reply.contentType, body);
        return;
    }
    case DashboardAnswer::Failure::badURL: job->fail(QWebEngineUrlRequestJob::UrlInvalid); return;
    case DashboardAnswer::Failure::fileDoesNotExist: job->fail(QWebEngineUrlRequestJob::UrlNotFound); return;
    case DashboardAnswer::Failure::denied: job->fail(QWebEngineUrlRequestJob::RequestDenied); return;
    }
}

} // namespace quillmere
