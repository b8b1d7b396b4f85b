/*
 * Supplies the no-battery screen's texts, direction and sizes from the one Strings value fixed at
 * construction, and sends every way of quitting through a single stored terminate function.
 */
#include "NoBatteryView.h"

#include <QCoreApplication>

namespace quillmere {

// An empty terminate falls back to QCoreApplication::quit, so quit() always has a function to
// call.
NoBatteryView::NoBatteryView(Strings text, std::function<void()> terminate, QObject* parent)
    : QObject(parent)
    , text(text)
    , m_terminate(terminate ? std::move(terminate) : [] { QCoreApplication::quit(); })
{
}

// preferredLanguage is evaluated either way as the argument of value_or, but its result is used
// only when settingsLanguage is empty.
Strings NoBatteryView::textFor(std::optional<Language> settingsLanguage, const QStringList& preferredIdentifiers)
{
    return Strings(settingsLanguage.value_or(preferredLanguage(preferredIdentifiers)));
}

QString NoBatteryView::directed(const QString& shown) const
{
    // The Arabic title begins with the product's Latin name, which alone would
    // make the paragraph read left to right; a right-to-left mark sets it.
    return rightToLeft() ? QStringLiteral("\u200F") + shown : shown;
}

QString NoBatteryView::title() const
{
    return directed(text(QStringLiteral("noBattery.title")));
}

QString NoBatteryView::body() const
{
    return directed(text(QStringLiteral("noBattery.body")));
}

// Unlike title and body, the quit label is not passed through directed.
QString NoBatteryView::quitTitle() const
{
    return text(QStringLiteral("quit"));
}

bool NoBatteryView::rightToLeft() const
{
    return text.rightToLeft();
}

QVariantMap NoBatteryView::sizes() const
{
    return {{QStringLiteral("width"), width},         {QStringLiteral("padding"), padding},
            {QStringLiteral("spacing"), spacing},     {QStringLiteral("iconSize"), iconSize},
            {QStringLiteral("quitSpacing"), quitSpacing}, {QStringLiteral("titleSize"), titleSize},
            {QStringLiteral("bodySize"), bodySize}};
}

void NoBatteryView::quit()
{
    m_terminate();
}

} // namespace quillmere
