/*
 * Reads property lists with the project's own decoders and writes them with libplist. Documents
 * starting with bplist00 go to the binary decoder and all others to the XML one. serialize turns a
 * QVariant into a libplist node tree through toNode and lets the library render it as XML or
 * binary. It then copies the bytes and frees both the library's buffer and the tree. A value of
 * any kind toNode does not handle, anywhere in the tree, makes the whole document empty.
 */
#include "Platform/PropertyList/PropertyList.h"

#include "Platform/PropertyList/BinaryPropertyList.h"
#include "Platform/PropertyList/XmlPropertyList.h"
#include "Platform/SystemRoot/SystemFile.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <memory>

namespace quillmere::PropertyList {
namespace {

// Lets a unique_ptr own a libplist node, so the tree is freed on every return path of serialize.
struct NodeDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Writing stays with the library: it only ever sees values of our own making.
plist_t toNode(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Every integer kind is read as a signed 64-bit figure and stored with its bits unchanged
        // as an unsigned one.
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 msecs = value.toDateTime().toMSecsSinceEpoch() - referenceDateSeconds * 1000;
        // Rounds down to the earlier second so the microsecond part is never negative. For
        // example, msecs -1500 gives (-1500 - 999) / 1000 = -2 seconds and 500000 microseconds.
        const qint64 seconds = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
        return plist_new_date(static_cast<int32_t>(seconds), static_cast<int32_t>((msecs - seconds * 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            plist_t node = toNode(item);
            // An item with no property list kind fails the whole array, and freeing the array also
            // drops the items appended so far.
            if (!node) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, node);
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t node = toNode(it.value());
            if (!node) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), node);
        }
        return dict;
    }
    default:
        // PropertyListUid is a registered metatype with no fixed id, so it is matched here rather
        // than by a case label.
        if (value.metaType() == QMetaType::fromType<PropertyListUid>())
            return plist_new_uid(value.value<PropertyListUid>().value);
        return nullptr;
    }
}

} // namespace

// Both formats are read by decoders of our own rather than the library's:
// its readers abort on a zero character in a text, recurse once per level of
// nesting and expand an object once for every reference to it.
std::optional<QVariant> parse(const QByteArray& document)
{
    if (document.startsWith("bplist00"))
        return parseBinary(document);
    return parseXml(document);
}

std::optional<QVariant> readFile(const QString& path, qint64 maxBytes)
{
    const auto document = SystemFile::read(path, maxBytes);
    // A missing, non-regular or oversized file gives none before any parsing is tried.
    if (!document)
        return std::nullopt;
    return parse(*document);
}

QByteArray serialize(const QVariant& value, Format format)
{
    Node root(toNode(value));
    if (!root)
        return {};
    char* bytes = nullptr;
    uint32_t length = 0;
    QByteArray result;
    if (format == Format::Xml) {
        plist_to_xml(root.get(), &bytes, &length);
        result = QByteArray(bytes, static_cast<qsizetype>(length));
        plist_to_xml_free(bytes);
    } else {
        plist_to_bin(root.get(), &bytes, &length);
        result = QByteArray(bytes, static_cast<qsizetype>(length));
        plist_to_bin_free(bytes);
    }
    return result;
}

} // namespace quillmere::PropertyList
