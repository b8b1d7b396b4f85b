#pragma once

#include <QByteArrayView>
#include <QVariant>

#include <optional>

namespace quillmere::PropertyList {

// The value of a binary property list ("bplist00"), read from its offset
// table. None when the document is damaged or hostile: objects that share
// bytes, a container reached twice (shared or in a cycle), containers nested
// too deeply, or a text with a zero character. A text or data object is
// decoded once however often it is named and a container can be named only
// once, so the work grows with the document's size, never with the size of
// the tree its references could spell out.
std::optional<QVariant> parseBinary(QByteArrayView document);

} // namespace quillmere::PropertyList
