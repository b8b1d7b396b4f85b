#pragma once

#include "QuillmereCore/Language.h"

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>

#include <cstdint>

namespace quillmere {

// Every text the application's windows show, in English and Arabic, and the
// few values they format (watts, durations, dates). A view makes one from the
// language of the settings and calls it with a key: `text("quit")`.
class Strings {
    Q_GADGET
    Q_PROPERTY(bool rightToLeft READ rightToLeft CONSTANT)

public:
    // How much of the day a date shows.
    enum class DateStyle { omitted, numeric, abbreviated, longForm, complete };
    // How much of the time of day a date shows.
    enum class TimeStyle { omitted, shortened, standard, complete };

    explicit Strings(Language language = Language::english);

    Language language;

    // The text of `key` in the language; the key itself when the table has no
    // such row (the labels that come in English are shown as they came).
    QString operator()(const QString& key) const;

    // The text of `key` with its placeholders filled in order: "%@" a text,
    // "%d" an integer, "%.1f" a number with one decimal, "%%" a percent sign.
    // Numbers are written with Latin digits and a point in both languages.
    QString format(const QString& key, const QVariantList& arguments) const;

    // A power figure: "12.3 W" or "12.3 واط".
    QString watts(double value) const;
    // Whole hours and minutes: "2h 5m", "42m"; "2 س 5 د", "42 د".
    QString duration(double seconds) const;
    // A whole number in the locale's integer format, with its grouping
    // separator and Latin digits ("1,234" in an English locale); a negative
    // one after the minus sign U+2212.
    static QString integer(std::int64_t value, const QLocale& locale = QLocale::system());
    // A date in the language's locale and the given zone, always with Latin digits.
    QString date(double secondsSince1970, DateStyle dateStyle, TimeStyle timeStyle,
                 const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    // Arabic: Egypt's Arabic (its digits are written as Latin ones by the
    // formatters). English: the user's locale when it is an English one, else
    // British English.
    static QLocale locale(Language language, const QLocale& userLocale = QLocale::system());

    // Every key of the table, in its order.
    static QStringList keys();

    // Arabic lays out right to left.
    bool rightToLeft() const;

    // For the views: the same as calling the value.
    Q_INVOKABLE QString lookup(const QString& key) const;
    Q_INVOKABLE QString formatted(const QString& key, const QVariantList& arguments) const;
    Q_INVOKABLE QString wattsText(double value) const;
    Q_INVOKABLE QString durationText(double seconds) const;
};

} // namespace quillmere

Q_DECLARE_METATYPE(quillmere::Strings)
