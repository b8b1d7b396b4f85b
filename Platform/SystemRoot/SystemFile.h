#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <charconv>
#include <optional>

namespace quillmere::SystemFile {

// The whole contents of a regular file of at most maxBytes; none when it is
// missing, unreadable, no regular file (a folder, a pipe or a device) or
// larger. The file is opened without waiting, so a pipe put in a file's place
// can never block the reader. Kernel status files report a size of 0, so the
// contents are read to their end rather than by the size the file states.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes);

// A whole text as a decimal number, without the process locale; none for
// anything else (a "+", spaces, units or an empty text). Signed types take a
// leading "-".
template<typename Number>
std::optional<Number> decimal(QByteArrayView text)
{
    Number value {};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.isEmpty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace quillmere::SystemFile
