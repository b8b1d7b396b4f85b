/*
 * Reads an update's release notes out of HTML and writes the offer as JSON. notesFromHtml takes,
 * for "en" and "ar", the first list marked with that language, splits it at its items, strips
 * their tags, decodes four entities and trims each item. json writes the build and those notes
 * keyed by language code.
 */
#include "AvailableUpdate.h"
#include "AppLog.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace quillmere {
namespace {

// The four entities of release notes, each replaced where it stands: a text
// that a replacement makes is never read again, so an entity written as text
// in the notes stays text.
QString withEntitiesDecoded(const QString& text)
{
    static const std::pair<QLatin1String, QChar> entities[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},
        {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},
        {QLatin1String("&quot;"), QLatin1Char('"')},
    };
    QString decoded;
    decoded.reserve(text.size());
    qsizetype at = 0;
    // Example: "&amp;lt;" becomes "&lt;", not "<", because scanning resumes after the replaced
    // entity.
    while (at < text.size()) {
        bool replaced = false;
        if (text[at] == QLatin1Char('&')) {
            for (const auto& [entity, character] : entities) {
                if (QStringView(text).sliced(at).startsWith(entity)) {
                    decoded += character;
                    at += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        // A lone '&' or any other entity is copied unchanged.
        if (!replaced)
            decoded += text[at++];
    }
    return decoded;
}

QStringList listItems(const QString& html, const QString& code)
{
    // The lazy match ends at the first closing tag, and only the first list with that language is
    // used.
    const QRegularExpression list(QStringLiteral("<ul lang=\"") + code + QStringLiteral("\">([\\s\\S]*?)</ul>"));
    const QRegularExpressionMatch match = list.match(html);
    if (!match.hasMatch())
        return {};
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    // The match includes the opening tag, so the piece before the first item is dropped.
    QStringList parts = match.captured(0).split(QStringLiteral("<li>"));
    parts.removeFirst();
    QStringList items;
    for (QString part : parts) {
        // Tags are stripped before decoding, so "&lt;b&gt;" written in the notes stays the text
        // "<b>".
        part.remove(tag);
        part = withEntitiesDecoded(part).trimmed();
        if (!part.isEmpty())
            items.append(part);
    }
    return items;
}

} // namespace

std::map<QString, QStringList> AvailableUpdate::notesFromHtml(const std::optional<QString>& html)
{
    std::map<QString, QStringList> found;
    if (!html)
        return found;
    for (const char* code : {"en", "ar"}) {
        const QStringList items = listItems(*html, QString::fromLatin1(code));
        // A language whose list is missing or has only empty items gets no entry.
        if (!items.isEmpty())
            found.emplace(QString::fromLatin1(code), items);
    }
    return found;
}

QString AvailableUpdate::json() const
{
    // ordered_json keeps insertion order, so "build" comes before "notes"; the std::map puts "ar"
    // before "en".
    nlohmann::ordered_json byLanguage = nlohmann::ordered_json::object();
    for (const auto& [code, items] : notes) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& item : items)
            list.push_back(item.toStdString());
        byLanguage[code.toStdString()] = std::move(list);
    }
    const nlohmann::ordered_json offer = {{"build", build.toStdString()}, {"notes", std::move(byLanguage)}};
    try {
        // If dump throws, the offer is written as "null".
        return QString::fromStdString(offer.dump());
    } catch (const nlohmann::json::exception& error) {
        qCWarning(appLog(), "Update offer not written: %s", error.what());
        return QStringLiteral("null");
    }
}

} // namespace quillmere
