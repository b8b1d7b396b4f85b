/*
 * Builds the feedback payload and decides whether the form may be sent. payload gathers the typed
 * fields and calls the Facts callbacks only at that point. body turns the resulting map into one
 * compact JSON object. trimmed, characterCount and canSend back the form's send check.
 */
#include "FeedbackReport.h"

#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>

namespace quillmere {
namespace {

QString infoText(const QVariantMap& info, const char* key)
{
    const QVariant value = info.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
}

} // namespace

QString FeedbackReport::trimmed(const QString& text)
{
    // QChar::isSpace is exactly that set: the separators (space, line and
    // paragraph), U+0009 to U+000D and U+0085.
    return text.trimmed();
}

qsizetype FeedbackReport::characterCount(const QString& text)
{
    // toNextBoundary returns -1 at the end of the text, so each step counts one grapheme: "e" plus
    // a combining accent counts as one, and an empty text gives 0.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (clusters.toNextBoundary() > 0)
        ++count;
    return count;
}

bool FeedbackReport::canSend(const QString& message, const QString& email)
{
    if (characterCount(trimmed(message)) < shortestMessage)
        return false;
    const QString address = trimmed(email);
    // An empty address passes, since the address is optional; any other only needs an "@"
    // somewhere, so "a@" passes.
    return address.isEmpty() || address.contains(QLatin1Char('@'));
}

QString FeedbackReport::appVersion(const QVariantMap& info)
{
    return infoText(info, "CFBundleShortVersionString") + QStringLiteral(" (") + infoText(info, "CFBundleVersion")
        + QLatin1Char(')');
}

std::map<QString, QString> FeedbackReport::payload(const Facts& facts) const
{
    // An unset fact callback gives empty text rather than dropping its key, so every key except
    // "diagnostics" is always present.
    std::map<QString, QString> entries {
        {QStringLiteral("message"), trimmed(message)},
        {QStringLiteral("email"), email},
        {QStringLiteral("app"), facts.appVersion},
        {QStringLiteral("mac"), facts.macName ? facts.macName() : QString()},
        {QStringLiteral("macos"), facts.systemVersion ? facts.systemVersion() : QString()},
        {QStringLiteral("language"), rawWord(language)},
    };
    // The possibly slow diagnostics callback runs only when the user ticked the box.
    if (includeDiagnostics && facts.diagnostics) {
        // Invalid UTF-8 becomes the replacement character.
        if (const std::optional<QByteArray> report = facts.diagnostics())
            entries.emplace(QStringLiteral("diagnostics"), QString::fromUtf8(*report));
    }
    return entries;
}

QByteArray FeedbackReport::body(const Facts& facts) const
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : payload(facts))
        object[key.toStdString()] = value.toStdString();
    // An indent of -1 writes no whitespace, and the replace handler turns invalid UTF-8 into
    // U+FFFD instead of throwing.
    return QByteArray::fromStdString(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace quillmere
