#pragma once

#include <QByteArrayView>

namespace quillmere::XmlLimits {

// The most attributes one element may carry. Qt's streaming XML reader checks
// each attribute of an element against every earlier one, so a single element
// with a hundred thousand attributes would keep it busy for minutes.
constexpr int maximumAttributes = 64;

// Whether a document of outside origin can go to Qt's streaming XML reader
// without the reader's work growing faster than the document: it holds no
// zero byte (so it is in an encoding whose markup is single bytes), no element
// with more than maximumAttributes attributes and no internal document-type
// subset (where entities and attribute defaults are declared). A single pass
// over the bytes; whether the document is well-formed is left to the reader.
bool admits(QByteArrayView document);

} // namespace quillmere::XmlLimits
