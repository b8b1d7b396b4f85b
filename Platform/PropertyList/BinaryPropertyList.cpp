#include "Platform/PropertyList/BinaryPropertyList.h"

#include "Platform/PropertyList/PropertyList.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <bit>
#include <cmath>
#include <vector>

namespace quillmere::PropertyList {
namespace {

constexpr QByteArrayView magic("bplist00");
constexpr quint64 headerSize = 8;
constexpr quint64 trailerSize = 32;

// Dates further than 100 million days from 1970 either way are refused:
// nobody means one, and beyond it their milliseconds soon outgrow an integer.
constexpr double furthestDateMsecs = 8.64e15;

// The kinds of object, the high half of an object's first byte.
enum Kind : quint8 {
    Simple = 0x0, // false, true
    Integer = 0x1,
    Real = 0x2,
    Date = 0x3,
    Data = 0x4,
    AsciiText = 0x5,
    Utf16Text = 0x6,
    Uid = 0x8,
    Array = 0xA,
    Dictionary = 0xD,
};

// The bytes of one object: count items of its kind (bytes, UTF-16 units,
// references or key-value pairs; for a number, its bytes) from start, the
// object ending before end.
struct Extent {
    Kind kind;
    quint8 info; // the low half of the first byte
    quint64 start;
    quint64 count;
    quint64 end;
};

class BinaryReader {
public:
    explicit BinaryReader(QByteArrayView document)
        : m_document(document)
    {
    }

    std::optional<QVariant> read();

private:
    bool readTrailer();
    bool objectsApart() const;
    quint64 bigEndian(quint64 at, quint64 size) const;
    quint64 offset(quint64 index) const;
    std::optional<quint64> countFrom(quint64& at, quint8 info) const;
    std::optional<Extent> extent(quint64 at) const;
    std::optional<quint64> reference(quint64 at) const;
    std::optional<QVariant> object(quint64 index, int depth);
    std::optional<QVariant> container(quint64 index, const Extent& object, int depth);
    std::optional<QVariant> shared(quint64 index, const Extent& object);
    std::optional<QString> text(const Extent& object) const;
    std::optional<QVariant> scalar(const Extent& object) const;

    QByteArrayView m_document;
    quint64 m_offsetSize = 0;
    quint64 m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_tableOffset = 0; // objects lie between the header and here
    std::vector<bool> m_expanded; // containers already read, by object
    QHash<quint64, QVariant> m_decoded; // texts and data already read, by object
};

std::optional<QVariant> BinaryReader::read()
{
    if (!readTrailer() || !objectsApart())
        return std::nullopt;
    m_expanded.assign(m_objectCount, false);
    return object(m_top, 0);
}

bool BinaryReader::readTrailer()
{
    const auto size = static_cast<quint64>(m_document.size());
    if (!m_document.startsWith(magic) || size < headerSize + 1 + 1 + trailerSize)
        return false;
    const quint64 trailer = size - trailerSize;
    m_offsetSize = static_cast<quint8>(m_document[trailer + 6]);
    m_referenceSize = static_cast<quint8>(m_document[trailer + 7]);
    m_objectCount = bigEndian(trailer + 8, 8);
    m_top = bigEndian(trailer + 16, 8);
    m_tableOffset = bigEndian(trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
        return false;
    if (m_tableOffset <= headerSize || m_tableOffset > trailer)
        return false;
    if (m_objectCount == 0 || m_objectCount > (trailer - m_tableOffset) / m_offsetSize)
        return false;
    return m_top < m_objectCount;
}

// Every object has bytes of its own. Were two entries of the table allowed to
// name the same or overlapping bytes, a small document could hold one large
// text under a million names. Each byte is marked once, so this is linear.
bool BinaryReader::objectsApart() const
{
    std::vector<bool> taken(m_tableOffset, false);
    for (quint64 index = 0; index < m_objectCount; ++index) {
        const quint64 at = offset(index);
        const auto object = extent(at);
        if (!object)
            return false;
        for (quint64 byte = at; byte < object->end; ++byte) {
            if (taken[byte])
                return false;
            taken[byte] = true;
        }
    }
    return true;
}

// Callers have checked that size bytes from at lie in the document.
quint64 BinaryReader::bigEndian(quint64 at, quint64 size) const
{
    quint64 value = 0;
    for (quint64 i = 0; i < size; ++i)
        value = (value << 8) | static_cast<quint8>(m_document[at + i]);
    return value;
}

quint64 BinaryReader::offset(quint64 index) const
{
    return bigEndian(m_tableOffset + index * m_offsetSize, m_offsetSize);
}

// The count in the low half of the first byte, or, when that is 0xF, in the
// integer object that follows it; at moves past the integer.
std::optional<quint64> BinaryReader::countFrom(quint64& at, quint8 info) const
{
    if (info != 0xF)
        return info;
    if (at >= m_tableOffset)
        return std::nullopt;
    const auto marker = static_cast<quint8>(m_document[at]);
    if (marker >> 4 != Integer || (marker & 0xF) > 3)
        return std::nullopt;
    const quint64 size = quint64(1) << (marker & 0xF);
    if (size > m_tableOffset - at - 1)
        return std::nullopt;
    const quint64 count = bigEndian(at + 1, size);
    at += 1 + size;
    return count;
}

std::optional<Extent> BinaryReader::extent(quint64 at) const
{
    if (at < headerSize || at >= m_tableOffset)
        return std::nullopt;
    const auto marker = static_cast<quint8>(m_document[at]);
    const auto kind = static_cast<Kind>(marker >> 4);
    const quint8 info = marker & 0xF;
    quint64 start = at + 1;
    quint64 itemSize = 1;
    std::optional<quint64> count;
    switch (kind) {
    case Simple:
        if (info == 0x8 || info == 0x9)
            count = 0;
        break;
    case Integer:
        if (info <= 4)
            count = quint64(1) << info;
        break;
    case Real:
        if (info == 2 || info == 3)
            count = quint64(1) << info;
        break;
    case Date:
        if (info == 3)
            count = 8;
        break;
    case Uid:
        if (info <= 7)
            count = info + 1;
        break;
    case Data:
    case AsciiText:
        count = countFrom(start, info);
        break;
    case Utf16Text:
        count = countFrom(start, info);
        itemSize = 2;
        break;
    case Array:
        count = countFrom(start, info);
        itemSize = m_referenceSize;
        break;
    case Dictionary:
        count = countFrom(start, info);
        itemSize = 2 * m_referenceSize;
        break;
    }
    if (!count || *count > (m_tableOffset - start) / itemSize)
        return std::nullopt;
    return Extent {kind, info, start, *count, start + *count * itemSize};
}

std::optional<quint64> BinaryReader::reference(quint64 at) const
{
    const quint64 index = bigEndian(at, m_referenceSize);
    if (index >= m_objectCount)
        return std::nullopt;
    return index;
}

std::optional<QVariant> BinaryReader::object(quint64 index, int depth)
{
    const auto found = extent(offset(index));
    if (!found)
        return std::nullopt;
    switch (found->kind) {
    case Array:
    case Dictionary:
        return container(index, *found, depth);
    case Data:
    case AsciiText:
    case Utf16Text:
        return shared(index, *found);
    default:
        return scalar(*found);
    }
}

// A container is read once: one named twice is shared, which no writer
// does and which would let each level double the tree, or sits in a cycle.
std::optional<QVariant> BinaryReader::container(quint64 index, const Extent& object, int depth)
{
    if (m_expanded[index] || depth >= maximumDepth)
        return std::nullopt;
    m_expanded[index] = true;
    if (object.kind == Array) {
        QVariantList items;
        items.reserve(static_cast<qsizetype>(object.count));
        for (quint64 i = 0; i < object.count; ++i) {
            const auto item = reference(object.start + i * m_referenceSize);
            auto value = item ? this->object(*item, depth + 1) : std::nullopt;
            if (!value)
                return std::nullopt;
            items.append(std::move(*value));
        }
        return QVariant(std::move(items));
    }
    QVariantMap entries;
    const quint64 values = object.start + object.count * m_referenceSize;
    for (quint64 i = 0; i < object.count; ++i) {
        const auto key = reference(object.start + i * m_referenceSize);
        const auto keyObject = key ? extent(offset(*key)) : std::nullopt;
        if (!keyObject || (keyObject->kind != AsciiText && keyObject->kind != Utf16Text))
            return std::nullopt;
        const auto name = shared(*key, *keyObject);
        const auto item = reference(values + i * m_referenceSize);
        auto value = name && item ? this->object(*item, depth + 1) : std::nullopt;
        if (!value)
            return std::nullopt;
        entries.insert(name->toString(), std::move(*value));
    }
    return QVariant(std::move(entries));
}

// Texts and data may be named any number of times (writers share equal
// ones); each is decoded once and its copies share the decoded bytes.
std::optional<QVariant> BinaryReader::shared(quint64 index, const Extent& object)
{
    if (const auto known = m_decoded.constFind(index); known != m_decoded.cend())
        return *known;
    QVariant value;
    if (object.kind == Data) {
        value = QByteArray(m_document.data() + object.start, static_cast<qsizetype>(object.count));
    } else {
        auto decoded = text(object);
        if (!decoded)
            return std::nullopt;
        value = std::move(*decoded);
    }
    m_decoded.insert(index, value);
    return value;
}

// A zero character is refused: a text holding one cannot pass through the C
// interfaces that keys and names end up in.
std::optional<QString> BinaryReader::text(const Extent& object) const
{
    const char* bytes = m_document.data() + object.start;
    const auto length = static_cast<qsizetype>(object.count);
    QString result;
    if (object.kind == AsciiText) {
        result = QString::fromUtf8(bytes, length);
    } else {
        result.resize(length);
        char16_t* units = reinterpret_cast<char16_t*>(result.data());
        for (qsizetype i = 0; i < length; ++i)
            units[i] = static_cast<char16_t>(static_cast<quint8>(bytes[2 * i]) << 8 | static_cast<quint8>(bytes[2 * i + 1]));
    }
    if (result.contains(QChar(0)))
        return std::nullopt;
    return result;
}

std::optional<QVariant> BinaryReader::scalar(const Extent& object) const
{
    switch (object.kind) {
    case Simple:
        return QVariant(object.info == 0x9);
    case Integer:
        // Sixteen-byte integers hold figures above the largest signed one;
        // their low eight bytes keep the bits, as an unsigned figure's do.
        if (object.count == 16)
            return QVariant(static_cast<qint64>(bigEndian(object.start + 8, 8)));
        return QVariant(static_cast<qint64>(bigEndian(object.start, object.count)));
    case Real:
        if (object.count == 4)
            return QVariant(double(std::bit_cast<float>(static_cast<quint32>(bigEndian(object.start, 4)))));
        return QVariant(std::bit_cast<double>(bigEndian(object.start, 8)));
    case Date: {
        const double seconds = std::bit_cast<double>(bigEndian(object.start, 8));
        const double msecs = (seconds + referenceDateSeconds) * 1000;
        if (!(std::abs(msecs) <= furthestDateMsecs))
            return std::nullopt;
        return QVariant(QDateTime::fromMSecsSinceEpoch(std::llround(msecs), QTimeZone::utc()));
    }
    case Uid:
        return QVariant::fromValue(PropertyListUid {bigEndian(object.start, object.count)});
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QVariant> parseBinary(QByteArrayView document)
{
    return BinaryReader(document).read();
}

} // namespace quillmere::PropertyList
