#pragma once

#include "QuillmereCore/Language.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

namespace quillmere {

// One problem report as the user sends it, built afresh for every send: the
// message as typed, the e-mail address trimmed, the language of the moment
// and whether the diagnostics report goes with it.
struct FeedbackReport {
    QString message;
    QString email;
    Language language = Language::english;
    bool includeDiagnostics = true;

    // What the payload says about the program and the computer, asked for
    // only while the payload is built (the diagnostics can take seconds).
    struct Facts {
        // "1.4 (88)": see appVersion.
        QString appVersion;
        std::function<QString()> macName;
        // The operating system's version text for people.
        std::function<QString()> systemVersion;
        // The diagnostics report as indented JSON with its keys sorted; none
        // when it cannot be encoded.
        std::function<std::optional<QByteArray>()> diagnostics;
    };

    // Every value is text: "message" (trimmed), "email", "app", "mac",
    // "macos", "language" and, when ticked and it could be encoded,
    // "diagnostics".
    std::map<QString, QString> payload(const Facts& facts) const;
    // The payload as one compact JSON object.
    QByteArray body(const Facts& facts) const;

    // Leading and trailing white space and line breaks removed (every
    // separator, tab, line feed, vertical tab, form feed, carriage return and
    // next line).
    static QString trimmed(const QString& text);
    // Characters as a reader counts them: extended grapheme clusters.
    static qsizetype characterCount(const QString& text);
    // A message of at least three characters once trimmed, and an address
    // that is empty once trimmed or holds "@".
    static bool canSend(const QString& message, const QString& email);
    static constexpr qsizetype shortestMessage = 3;

    // "<CFBundleShortVersionString> (<CFBundleVersion>)", "?" for a key that
    // is missing or not text.
    static QString appVersion(const QVariantMap& info);
};

} // namespace quillmere
