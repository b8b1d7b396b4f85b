#pragma once

#include "QuillmereCore/Coding.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace quillmere {

// The language of every text the system shows.
enum class Language { arabic, english };

inline constexpr std::array allLanguages = {Language::arabic, Language::english};

// "ar" or "en".
QString rawWord(Language language);
std::optional<Language> languageFromWord(const QString& word);

// The first of the user's preferred language identifiers (most preferred
// first, such as "fr-FR", "ar-SA", "en-US") that names one of ours: equal to
// its word or beginning with the word and "-", case-sensitive. English when
// none does.
Language preferredLanguage(const QStringList& identifiers);

// The user's preferred language identifiers as the locale environment gives
// them: the list in LANGUAGE, then the first of LC_ALL, LC_MESSAGES and LANG
// that is set. Each is written as a language identifier, "ar_EG.UTF-8" as "ar-EG".
QStringList preferredLanguageIdentifiers(const QProcessEnvironment& environment);

// The language the locale environment prefers.
Language preferredLanguage(const QProcessEnvironment& environment);

QUILLMERE_CODED_AS_WORDS(Language, allLanguages, "language")

} // namespace quillmere
