#pragma once

#include "BusNameOwner.h"
#include "WidgetHostProgram.h"

#include "Platform/Bundle/Bundle.h"

#include <QDBusConnection>

namespace quillmere {

// The widget host the bundle ships: "QuillmereWidgetHost" in its executables
// folder, running while its name on the session bus has an owner, and started
// directly, in a session of its own. The name's owner is asked once and then
// followed as it changes, so that asking whether the host runs costs nothing.
// Lives on the thread it was made on, which runs an event loop.
class BundleWidgetHost final : public WidgetHostProgram {
public:
    static inline const QString executableName = QStringLiteral("QuillmereWidgetHost");

    explicit BundleWidgetHost(Bundle bundle, QDBusConnection bus = QDBusConnection::sessionBus());
    ~BundleWidgetHost() override;

    BundleWidgetHost(const BundleWidgetHost&) = delete;
    BundleWidgetHost& operator=(const BundleWidgetHost&) = delete;

    QString executablePath() const;

    bool installed() const override;
    bool isRunning() const override;
    void start() override;

private:
    Bundle m_bundle;
    BusNameOwner m_owner;
};

} // namespace quillmere
