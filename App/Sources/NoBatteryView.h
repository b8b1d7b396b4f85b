#pragma once

#include "Strings.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quillmere {

// What the screen of a computer without a battery shows: the application's
// icon, a title, a short explanation and a button that quits. The view model
// of NoBatteryView.qml; it fixes every text, size and the direction.
class NoBatteryView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(QString quitTitle READ quitTitle CONSTANT)
    Q_PROPERTY(bool rightToLeft READ rightToLeft CONSTANT)
    // In points: "width", "padding", "spacing", "iconSize", "quitSpacing", "titleSize", "bodySize".
    Q_PROPERTY(QVariantMap sizes READ sizes CONSTANT)

public:
    // `terminate` ends the application; by default the application's quit.
    explicit NoBatteryView(Strings text, std::function<void()> terminate = {}, QObject* parent = nullptr);

    // The language of the screen: the settings' when there are settings, else
    // the first of the user's preferred languages that is ours, else English.
    static Strings textFor(std::optional<Language> settingsLanguage, const QStringList& preferredIdentifiers);

    const Strings text;

    QString title() const;
    QString body() const;
    QString quitTitle() const;
    bool rightToLeft() const;
    QVariantMap sizes() const;

    // Return, the button and closing the window all end the application.
    Q_INVOKABLE void quit();

    static constexpr int width = 440;
    static constexpr int padding = 40;
    static constexpr int spacing = 14;
    static constexpr int iconSize = 96;
    static constexpr int quitSpacing = 6;
    static constexpr int titleSize = 17;
    static constexpr int bodySize = 13;

private:
    // A text in the screen's direction, whatever letter it starts with.
    QString directed(const QString& text) const;

    std::function<void()> m_terminate;
};

} // namespace quillmere
