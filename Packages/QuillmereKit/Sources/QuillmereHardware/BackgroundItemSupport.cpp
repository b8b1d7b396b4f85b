/*
 * Path and text helpers for the background item code, plus wrappers that turn a failed
 * property-list read or command run into an absent value instead of an error. Path handling is
 * textual, with no filesystem lookups, except for QDir::cleanPath's normalisation in cleanHome.
 */
#include "QuillmereHardware/BackgroundItemSupport.h"

#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/HardwareError.h"

#include "QuillmereCore/Identity.h"

#include "Platform/Process/LaunchError.h"
#include "Platform/PropertyList/PropertyList.h"

#include <QDir>

namespace quillmere::BackgroundItemSupport {
QString joinPath(const QString& base, const QString& component)
{
    // "/a/" joined with "/b" gives "/a/b". A base of "/" keeps its slash, so "/" and "b" give
    // "/b", and an empty tail returns the trimmed base alone.
    QString head = base;
    while (head.size() > 1 && head.endsWith(u'/'))
        head.chop(1);
    qsizetype skip = 0;
    while (skip < component.size() && component[skip] == u'/')
        ++skip;
    const QString tail = component.mid(skip);
    if (tail.isEmpty())
        return head;
    return head.endsWith(u'/') ? head + tail : head + u'/' + tail;
}

std::optional<QString> application(const QString& path)
{
    // The first ".app/" wins, so "/A.app/Contents/B.app/x" gives the outermost bundle, "/A.app".
    const qsizetype inside = path.indexOf(QLatin1String(".app/"));
    if (inside >= 0)
        return path.left(inside) + QStringLiteral(".app");
    if (path.endsWith(QLatin1String(".app")))
        return path;
    return std::nullopt;
}

QString ownPrefix()
{
    // For "a.b.c", the prefix is "a.b.", dot included.
    const qsizetype lastDot = Identity::bundleID.lastIndexOf(u'.');
    return Identity::bundleID.left(lastDot + 1);
}

std::optional<QVariantMap> dictionaryFile(const QString& path)
{
    const auto value = PropertyList::readFile(path);
    // Only a file whose top level is a dictionary counts; any other root gives none.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

std::optional<QString> textValue(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString cleanHome(const QString& home)
{
    // An empty home stays empty rather than being passed to cleanPath.
    return home.isEmpty() ? QString() : QDir::cleanPath(home);
}

std::optional<QByteArray> outputIfRun(const Command& command, const QString& tool, const QStringList& arguments,
                                      double timeout)
{
    // Only HardwareError and LaunchError are absorbed into none; any other exception still
    // propagates to the caller.
    try {
        return command.run(tool, arguments, timeout);
    } catch (const HardwareError&) {
    } catch (const LaunchError&) {
    }
    return std::nullopt;
}

} // namespace quillmere::BackgroundItemSupport
