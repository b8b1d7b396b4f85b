/*
 * Finds the app-group folder the programs share and composes the paths of the shared files in it.
 * current reads the group name from the main bundle, and appGroup asks AppGroupContainers for that
 * group's folder. Either step can fail and throw a SharedContainerError whose kind tells which.
 * The root is normalized once in the constructor, and each accessor only appends a fixed relative
 * path, without touching the file system.
 */
#include "QuillmereCore/SharedContainer.h"

#include "QuillmereCore/Identity.h"

#include "Platform/AppGroup/AppGroupContainers.h"
#include "Platform/Bundle/Bundle.h"

#include <QDir>

namespace quillmere {
namespace {

// On this platform a program is entitled to the one group its bundle names.
AppGroupContainers containersOf(const Bundle& bundle)
{
    const auto group = Identity::appGroup(bundle);
    // The entitlement list holds only the bundle's own group, or nothing when the bundle names
    // none.
    return AppGroupContainers::forEntitlements(group ? QStringList{*group} : QStringList{});
}

} // namespace

// m_text is built once here so that what() can return a pointer that stays valid as long as the
// error lives.
SharedContainerError::SharedContainerError(Kind kind, QString group)
    : m_kind(kind)
    , m_group(std::move(group))
    , m_text(description().toStdString())
{
}

SharedContainerError SharedContainerError::unavailable(const QString& group)
{
    return SharedContainerError(Kind::unavailable, group);
}

SharedContainerError SharedContainerError::notConfigured()
{
    return SharedContainerError(Kind::notConfigured, QString());
}

QString SharedContainerError::description() const
{
    switch (m_kind) {
    case Kind::unavailable:
        return QStringLiteral("App Group ") + m_group + QStringLiteral(" is not in this target's entitlements");
    case Kind::notConfigured:
        return QStringLiteral("No QuillmereAppGroup in Info.plist");
    }
    return {};
}

// The bundle is read once and passed on, so both the group lookup and the containers come from the
// same bundle.
SharedContainer SharedContainer::current()
{
    const Bundle bundle = Bundle::main();
    return current(bundle, containersOf(bundle));
}

SharedContainer SharedContainer::current(const Bundle& mainBundle, const AppGroupContainers& containers)
{
    const auto group = Identity::appGroup(mainBundle);
    // A missing group name is reported as notConfigured before any container lookup happens.
    if (!group)
        throw SharedContainerError::notConfigured();
    return appGroup(*group, containers);
}

SharedContainer SharedContainer::appGroup(const QString& group)
{
    return appGroup(group, containersOf(Bundle::main()));
}

SharedContainer SharedContainer::appGroup(const QString& group, const AppGroupContainers& containers)
{
    const auto folder = containers.containerPath(group);
    // A group without a folder throws unavailable carrying that group's name for the message.
    if (!folder)
        throw SharedContainerError::unavailable(group);
    return SharedContainer(*folder);
}

// cleanPath drops a trailing slash, so "/a/b/" becomes "/a/b"; the '/' join in file then never
// doubles, and equality compares normalized roots.
SharedContainer::SharedContainer(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{
}

QString SharedContainer::file(const char* relative) const
{
    // Plain concatenation: "widget/timeline" and "live/activity.json" point into subfolders that
    // are not created here.
    return m_root + QLatin1Char('/') + QLatin1String(relative);
}

QString SharedContainer::settings() const { return file("settings.json"); }
QString SharedContainer::database() const { return file("Quillmere.sqlite"); }
QString SharedContainer::widgetSnapshot() const { return file("widget-snapshot.json"); }
QString SharedContainer::widgetTimeline() const { return file("widget/timeline"); }
QString SharedContainer::liveActivity() const { return file("live/activity.json"); }
QString SharedContainer::alertOutbox() const { return file("outbox"); }

} // namespace quillmere
