/*
 * Works out which of the system's languages the user prefers, based on the locale environment.
 * preferredLanguageIdentifiers gathers the LANGUAGE list and then the first set variable among
 * LC_ALL, LC_MESSAGES and LANG, and rewrites each entry as language[-territory]. preferredLanguage
 * walks those identifiers in order and tries each language of allLanguages against every one,
 * falling back to English when none matches. rawWord supplies the word that names and
 * languageFromWord compare against.
 */
#include "QuillmereCore/Language.h"

namespace quillmere {
namespace {

// A POSIX locale name, language[_territory][.codeset][@modifier], as a
// language identifier: language[-territory].
QString identifierOfLocale(QString locale)
{
    // The cut at '.' runs before the cut at '@', so both suffixes go whichever comes first:
    // "ar_EG.UTF-8@latin" and "ar_EG@latin" both end as "ar_EG".
    for (const QChar end : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = locale.indexOf(end);
        if (at >= 0)
            locale.truncate(at);
    }
    // Only underscores change and case is kept, so "ar_EG" becomes "ar-EG" and names Arabic, while
    // "AR_EG" becomes "AR-EG" and names nothing.
    return locale.replace(QLatin1Char('_'), QLatin1Char('-'));
}

bool names(const QString& identifier, Language language)
{
    const QString word = rawWord(language);
    // The '-' after the word stops a longer code from matching: "ar" and "ar-SA" name Arabic, but
    // "arn" does not.
    return identifier == word || identifier.startsWith(word + QLatin1Char('-'));
}

} // namespace

QString rawWord(Language language)
{
    switch (language) {
    case Language::arabic: return QStringLiteral("ar");
    case Language::english: return QStringLiteral("en");
    }
    return {};
}

std::optional<Language> languageFromWord(const QString& word)
{
    return caseOfWord(allLanguages, word);
}

Language preferredLanguage(const QStringList& identifiers)
{
    for (const QString& identifier : identifiers) {
        for (const Language language : allLanguages) {
            if (names(identifier, language))
                return language;
        }
    }
    return Language::english;
}

QStringList preferredLanguageIdentifiers(const QProcessEnvironment& environment)
{
    // SkipEmptyParts drops the empty pieces of "en::ar" or of a trailing ':'; an unset LANGUAGE
    // gives an empty list.
    QStringList locales = environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString locale = environment.value(QString::fromLatin1(variable));
        if (!locale.isEmpty()) {
            locales.append(locale);
            // Only the first non-empty variable is added, so a set LC_ALL hides both LC_MESSAGES
            // and LANG.
            break;
        }
    }
    QStringList identifiers;
    for (const QString& locale : locales) {
        const QString identifier = identifierOfLocale(locale);
        // A locale such as ".UTF-8" is empty after the cut and is skipped.
        if (!identifier.isEmpty())
            identifiers.append(identifier);
    }
    return identifiers;
}

Language preferredLanguage(const QProcessEnvironment& environment)
{
    return preferredLanguage(preferredLanguageIdentifiers(environment));
}

} // namespace quillmere
