/*
 * Reads a keyed archive as nested property-list values. open() parses the bytes and keeps the
 * "$top" dictionary and the "$objects" table, and every lookup after that goes through resolve(),
 * which turns a reference into the table entry it names. topObject() and objectForKey() find a raw
 * value under a key and resolve it. className(), arrayElements() and string() build on
 * objectForKey() to read the class dictionary an object points to and the fields of arrays and
 * texts.
 */
#include "Platform/KeyedArchive/KeyedArchive.h"

#include "Platform/PropertyList/PropertyList.h"

#include <QSet>

namespace quillmere {
namespace {

// A reference is a PropertyListUid, and resolve() uses its value as an index into the object
// table.
bool isReference(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<PropertyListUid>();
}

bool isDictionary(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QVariantMap;
}

bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

} // namespace

KeyedArchive::KeyedArchive(QVariantMap top, QVariantList objects)
    : m_top(std::move(top))
    , m_objects(std::move(objects))
{
}

std::optional<KeyedArchive> KeyedArchive::open(const QByteArray& bytes)
{
    const auto document = PropertyList::parse(bytes);
    if (!document || !isDictionary(*document))
        return std::nullopt;
    const QVariantMap archive = document->toMap();
    const QVariant top = archive.value(QStringLiteral("$top"));
    const QVariant objects = archive.value(QStringLiteral("$objects"));
    if (!isDictionary(top) || objects.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    return KeyedArchive(top.toMap(), objects.toList());
}

std::optional<QVariant> KeyedArchive::resolve(const QVariant& value) const
{
    QVariant object = value;
    QSet<std::uint64_t> visited;
    // With the limit of 16, a chain of 16 references resolves and a 17th still to follow gives
    // none. A reference back to an index already taken, such as entry 3 holding a reference to 3,
    // gives none at once.
    for (int hops = 0; isReference(object); ++hops) {
        const std::uint64_t index = object.value<PropertyListUid>().value;
        if (hops == maximumReferenceHops || index >= static_cast<std::uint64_t>(m_objects.size())
            || visited.contains(index))
            return std::nullopt;
        visited.insert(index);
        object = m_objects.at(static_cast<qsizetype>(index));
    }
    // The null marker is checked after resolving, so a plain "$null" text passed in reads as none
    // as well.
    if (isText(object) && object.toString() == QLatin1String("$null"))
        return std::nullopt;
    return object;
}

std::optional<QVariant> KeyedArchive::topObject(const QString& key) const
{
    const auto found = m_top.constFind(key);
    if (found == m_top.cend())
        return std::nullopt;
    return resolve(*found);
}

std::optional<QVariant> KeyedArchive::objectForKey(const QVariant& object, const QString& key) const
{
    if (!isDictionary(object))
        return std::nullopt;
    const QVariantMap fields = object.toMap();
    const auto found = fields.constFind(key);
    if (found == fields.cend())
        return std::nullopt;
    return resolve(*found);
}

QString KeyedArchive::className(const QVariant& object) const
{
    const auto description = objectForKey(object, QStringLiteral("$class"));
    if (!description || !isDictionary(*description))
        return {};
    const QVariant name = description->toMap().value(QStringLiteral("$classname"));
    return isText(name) ? name.toString() : QString();
}

std::optional<QVariantList> KeyedArchive::arrayElements(const QVariant& object) const
{
    const QString name = className(object);
    if (name != QLatin1String("NSArray") && name != QLatin1String("NSMutableArray"))
        return std::nullopt;
    // className() returns a name only for a dictionary, so this map holds the object's own fields;
    // the elements are left unresolved.
    const QVariant elements = object.toMap().value(QStringLiteral("NS.objects"));
    if (elements.metaType().id() != QMetaType::QVariantList)
        return QVariantList();
    return elements.toList();
}

std::optional<QString> KeyedArchive::string(const QVariant& object) const
{
    if (isText(object))
        return object.toString();
    const QString name = className(object);
    if (name != QLatin1String("NSString") && name != QLatin1String("NSMutableString"))
        return std::nullopt;
    const auto text = objectForKey(object, QStringLiteral("NS.string"));
    if (!text || !isText(*text))
        return std::nullopt;
    return text->toString();
}

} // namespace quillmere
