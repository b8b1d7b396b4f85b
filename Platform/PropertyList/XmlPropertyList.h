#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace quillmere::PropertyList {

// The value of an XML property list, read in one pass with nothing but a
// stack of the open containers; none when it is not well-formed, holds an
// unknown element, is not admitted by XmlLimits, nests too deeply or holds a
// text with a zero character.
std::optional<QVariant> parseXml(const QByteArray& document);

} // namespace quillmere::PropertyList
