#pragma once

#include "Platform/WidgetCenter/WidgetCenter.h"
#include "TestSupport/PrivateBus.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

namespace quillmere::test {

// The widget host of a test, on its private bus: records the kinds it is
// asked to reload and answers that one widget of ours is placed.
class FakeWidgetHost final : public QDBusVirtualObject {
public:
    explicit FakeWidgetHost(PrivateBus& bus)
        : m_connection(bus.connect())
    {
        registerWidgetConfigurationType();
        m_serving = m_connection.registerVirtualObject(QLatin1String(WidgetHostBus::path), this)
            && m_connection.registerService(QLatin1String(WidgetHostBus::service));
    }
    // Gone, it gives up its name, as a host that quits does.
    ~FakeWidgetHost() override
    {
        m_connection.unregisterObject(QLatin1String(WidgetHostBus::path));
        m_connection.unregisterService(QLatin1String(WidgetHostBus::service));
    }

    bool isServing() const { return m_serving; }
    const QStringList& reloads() const { return m_reloads; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(WidgetHostBus::interface))
            return false;
        if (message.member() == QLatin1String("ReloadTimelines") && message.arguments().size() == 1) {
            m_reloads.append(message.arguments().constFirst().toString());
            return connection.send(message.createReply());
        }
        if (message.member() == QLatin1String("CurrentConfigurations")) {
            const QList<WidgetConfiguration> placed {{QStringLiteral("Quillmere"), QStringLiteral("small")}};
            return connection.send(message.createReply(QVariant::fromValue(placed)));
        }
        return false;
    }

private:
    QDBusConnection m_connection;
    bool m_serving = false;
    QStringList m_reloads;
};

} // namespace quillmere::test
