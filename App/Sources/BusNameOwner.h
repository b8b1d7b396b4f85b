#pragma once

#include <QDBusConnection>
#include <QString>

#include <memory>

class QDBusServiceWatcher;

namespace quillmere {

// Whether a name on a bus has an owner: asked of the bus once, then followed
// as the owner changes, so that reading it costs no call to the bus. Lives on
// the thread it was made on, which runs an event loop.
class BusNameOwner final {
public:
    BusNameOwner(const QString& name, QDBusConnection bus);
    ~BusNameOwner();

    BusNameOwner(const BusNameOwner&) = delete;
    BusNameOwner& operator=(const BusNameOwner&) = delete;

    bool owned() const { return m_owned; }

private:
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    bool m_owned = false;
};

} // namespace quillmere
