#pragma once

#include "Platform/PropertyList/PropertyList.h"

#include <QMap>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>

namespace quillmere::test {

inline QVariant reference(std::uint64_t index)
{
    return QVariant::fromValue(PropertyListUid {index});
}

// Builds keyed archives laid out as the platform's keyed archiver writes them:
// an object table that starts with "$null", objects that refer to each other
// and to shared class descriptions, and the root under "$top".
class ChargeLimitArchive {
public:
    // Adds an object to the table and returns the reference to it.
    QVariant add(const QVariant& object)
    {
        m_objects.append(object);
        return reference(static_cast<std::uint64_t>(m_objects.size() - 1));
    }

    QVariant classNamed(const QString& name)
    {
        if (!m_classes.contains(name))
            m_classes.insert(name, add(QVariantMap {{"$classname", name}, {"$classes", QStringList {name, "NSObject"}}}));
        return m_classes.value(name);
    }

    QVariant array(const QVariantList& elements, const QString& className = "NSArray")
    {
        return add(QVariantMap {{"$class", classNamed(className)}, {"NS.objects", elements}});
    }

    // A charging policy as the power daemon archives it; a missing value is not written.
    QVariant policy(const std::optional<QString>& reason, const std::optional<qint64>& limit,
                    const std::optional<bool>& terminated, const QString& className = "ChargeCtrlPolicy")
    {
        QVariantMap fields {{"$class", classNamed(className)}};
        if (reason)
            fields.insert("reason", add(*reason));
        if (limit)
            fields.insert("soclimit", *limit);
        if (terminated)
            fields.insert("terminated", *terminated);
        return add(fields);
    }

    QVariantList& objects() { return m_objects; }

    // The archive, in binary as the daemon keeps it, with root as its root object.
    QByteArray bytes(const QVariant& root) const
    {
        const QByteArray archive = PropertyList::serialize(QVariantMap {{"$archiver", "NSKeyedArchiver"},
                                                                        {"$version", qint64(100000)},
                                                                        {"$top", QVariantMap {{"root", root}}},
                                                                        {"$objects", m_objects}},
                                                           PropertyList::Format::Binary);
        // An object left unset cannot be written, and an empty archive would
        // pass every test that expects nothing to be found.
        if (archive.isEmpty())
            ADD_FAILURE() << "the archive could not be written";
        return archive;
    }

private:
    QVariantList m_objects {QString("$null")};
    QMap<QString, QVariant> m_classes;
};

} // namespace quillmere::test
