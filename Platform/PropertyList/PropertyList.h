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

// Documents nesting more arrays and dictionaries than this are refused, so
// that neither reading nor anything walking the value can exhaust the stack.
constexpr int maximumDepth = 512;

// Property lists count dates from the first instant of 2001 (UTC).
constexpr qint64 referenceDateSeconds = 978307200;

// The value of a property list document, XML or binary; none when it is no
// property list or one that is refused (see maximumDepth; a text or a key
// holding a zero character is refused too). Reading takes time and memory in
// proportion to the document, whatever it holds.
std::optional<QVariant> parse(const QByteArray& document);

// The value of the property list file at path; none when the file is missing,
// not a regular file, larger than maxBytes or no property list.
std::optional<QVariant> readFile(const QString& path, qint64 maxBytes = 16 * 1024 * 1024);

// The document holding value; an empty array for values with no property list kind.
QByteArray serialize(const QVariant& value, Format format);

} // namespace PropertyList
} // namespace quillmere

Q_DECLARE_METATYPE(quillmere::PropertyListUid)
