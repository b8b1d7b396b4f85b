#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace quillmere {

// A reference between the objects of a keyed archive. Kept apart from
// integers so that a decoder can tell a reference from a number.
struct PropertyListUid {
    std::uint64_t value = 0;
    friend bool operator==(const PropertyListUid&, const PropertyListUid&) = default;
};

// Property lists, XML or binary, as property dictionaries. Values keep their
// kinds apart inside the QVariant: integer (qint64), real (double), Boolean
// (bool), data (QByteArray), date (QDateTime in UTC), text (QString), array
// (QVariantList), dictionary (QVariantMap) and keyed-archive reference
// (PropertyListUid).
namespace PropertyList {

enum class Format { Xml, Binary };

// The value of a property list document; none when it is no property list.
std::optional<QVariant> parse(const QByteArray& document);

// The value of the property list file at path; none when the file is missing,
// not a regular file, larger than maxBytes or no property list.
std::optional<QVariant> readFile(const QString& path, qint64 maxBytes = 16 * 1024 * 1024);

// The document holding value; an empty array for values with no property list kind.
QByteArray serialize(const QVariant& value, Format format);

} // namespace PropertyList
} // namespace quillmere

Q_DECLARE_METATYPE(quillmere::PropertyListUid)
