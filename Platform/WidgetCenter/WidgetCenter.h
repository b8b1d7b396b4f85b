#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

namespace quillmere {

// Where the widget host answers on the session bus: the program that shows
// the widgets on the desktop and reloads their timelines on request.
namespace WidgetHostBus {
inline constexpr char service[] = "app.quillmere.Quillmere.WidgetHost";
inline constexpr char path[] = "/app/quillmere/Quillmere/WidgetHost";
inline constexpr char interface[] = "app.quillmere.Quillmere.WidgetHost";
} // namespace WidgetHostBus

// One placed widget: the kind of widget and the size it was placed in
// ("small" or "medium").
struct WidgetConfiguration {
    QString kind;
    QString family;
    friend bool operator==(const WidgetConfiguration&, const WidgetConfiguration&) = default;
};

// On the bus a configuration is the structure (ss).
QDBusArgument& operator<<(QDBusArgument& argument, const WidgetConfiguration& configuration);
const QDBusArgument& operator>>(const QDBusArgument& argument, WidgetConfiguration& configuration);
// Makes the structure and its list known to the bus types; later calls do nothing.
void registerWidgetConfigurationType();

// The widgets placed on the desktop, as the application sees them: it asks for
// their timelines to be reloaded and which are placed.
class WidgetCenter {
public:
    // None when the question could not be answered; else every placed widget.
    using Configurations = std::optional<QList<WidgetConfiguration>>;

    virtual ~WidgetCenter() = default;

    // Asks for new timelines of every placed widget of the kind; whether
    // anyone heard is not known.
    virtual void reloadTimelines(const QString& kind) = 0;
    // Answers once, later, on the thread that asked.
    virtual void getCurrentConfigurations(std::function<void(Configurations)> answer) = 0;
};

// The widget host over the session bus. A host that is not running has
// placed no widgets: nothing is started to ask it.
class DBusWidgetCenter final : public WidgetCenter {
public:
    explicit DBusWidgetCenter(QDBusConnection connection = QDBusConnection::sessionBus());

    void reloadTimelines(const QString& kind) override;
    void getCurrentConfigurations(std::function<void(Configurations)> answer) override;

    // How long an answer may take before the question counts as failed.
    static constexpr int answerTimeout = 5000;

private:
    QDBusConnection m_connection;
};

} // namespace quillmere

Q_DECLARE_METATYPE(quillmere::WidgetConfiguration)
