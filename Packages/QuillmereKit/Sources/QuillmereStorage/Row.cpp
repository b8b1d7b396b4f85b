/*
 * Reads one result row's columns from a prepared statement or, when values is set, from an SQL
 * function's argument array. boolean and the optional readers build on integer, real and string;
 * string takes text's UTF-8 bytes, passes pure ASCII through Latin-1 and decodes the rest with
 * decodeUtf8.
 */
#include "QuillmereStorage/Row.h"

#include <sqlite3.h>

#include <algorithm>

namespace quillmere {

namespace {

// UTF-8 with each maximal ill-formed subpart replaced by one U+FFFD, the
// Unicode standard's recommended practice (QString::fromUtf8 may give one per
// byte of a cut-off sequence).
QString decodeUtf8(const unsigned char* bytes, int size)
{
    QString text;
    text.reserve(size);
    int i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            text.append(QChar(lead));
            ++i;
            continue;
        }
        // Length stays 0 for a byte that starts no sequence (0x80 to 0xC1, 0xF5 to 0xFF): the loop
        // below is skipped and that one byte becomes one U+FFFD.
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        }
        // Keeps the lead byte's payload bits: 5 for a two-byte, 4 for a three-byte, 3 for a
        // four-byte sequence.
        char32_t codePoint = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        int next = i + 1;
        // Stops at the first byte out of range and leaves next on it, so that byte is read again
        // as a lead: E2 82 41 gives one U+FFFD for E2 82, then A.
        for (int k = 1; k < length && next < size; ++k, ++next) {
            const unsigned char byte = bytes[next];
            // Only the second byte has the narrowed range; later ones take 0x80 to 0xBF.
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
                break;
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        if (length > 0 && next - i == length) {
            // fromUcs4 gives a surrogate pair for a code point above U+FFFF.
            const char32_t single[] = {codePoint};
            text.append(QString::fromUcs4(single, 1));
        } else {
            text.append(QChar::ReplacementCharacter);
        }
        i = next;
    }
    return text;
}

} // namespace

std::int64_t Row::integer(int column) const
{
    // A row built on values reads them with the sqlite3_value functions; otherwise the statement's
    // current row is read.
    return values ? sqlite3_value_int64(values[column]) : sqlite3_column_int64(statement, column);
}

double Row::real(int column) const
{
    return values ? sqlite3_value_double(values[column]) : sqlite3_column_double(statement, column);
}

QString Row::string(int column) const
{
    const std::string_view bytes = text(column);
    // A NULL column gives a null view, read here as the null QString.
    if (!bytes.data())
        return QString();
    const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = int(bytes.size());
    // Most stored words are ASCII, which reads the same as Latin-1.
    const bool ascii = std::all_of(text, text + size, [](unsigned char byte) { return byte < 0x80; });
    if (ascii && size > 0)
        return QString::fromLatin1(reinterpret_cast<const char*>(text), size);
    return decodeUtf8(text, size);
}

std::string_view Row::text(int column) const
{
    // The byte count is asked after the text, so it counts the UTF-8 form.
    if (values) {
        const unsigned char* text = sqlite3_value_text(values[column]);
        if (!text)
            return {};
        return {reinterpret_cast<const char*>(text), std::size_t(sqlite3_value_bytes(values[column]))};
    }
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text)
        return {};
    return {reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(statement, column))};
}

bool Row::boolean(int column) const
{
    return integer(column) != 0;
}

bool Row::isNull(int column) const
{
    return (values ? sqlite3_value_type(values[column]) : sqlite3_column_type(statement, column)) == SQLITE_NULL;
}

std::optional<std::int64_t> Row::optionalInt(int column) const
{
    // Checked first because integer reads NULL as 0, which would hide the absence.
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

std::optional<double> Row::optionalDouble(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

std::optional<QString> Row::optionalString(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return string(column);
}

} // namespace quillmere
