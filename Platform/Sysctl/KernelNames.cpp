/*
 * Looks up sysctl names by scanning the listing file under the system root for a line starting
 * with "name: ". A plain instance reads the file on every lookup, while snapshot() stores one read
 * for all later lookups. int32() and bytes() both go through value().
 */
#include "Platform/Sysctl/KernelNames.h"

#include "Platform/SystemRoot/SystemFile.h"

namespace quillmere {
namespace {

// `sysctl -a` prints well under a megabyte; anything far larger is not such a file.
constexpr qint64 maximumFileSize = 8 * 1024 * 1024;

} // namespace

KernelNames::KernelNames(SystemRoot root)
    : m_root(std::move(root))
{
}

KernelNames KernelNames::snapshot() const
{
    KernelNames names(m_root);
    // A missing or unreadable file becomes an empty listing. The snapshot then answers none for
    // every name instead of reading the file again.
    names.m_listing = listing().value_or(QByteArray());
    return names;
}

std::optional<QByteArray> KernelNames::listing() const
{
    if (m_listing)
        return m_listing;
    return SystemFile::read(m_root.path(QStringLiteral("/sysctl/names.txt")), maximumFileSize);
}

std::optional<QByteArray> KernelNames::value(const QString& name) const
{
    if (name.isEmpty())
        return std::nullopt;
    const auto file = listing();
    if (!file)
        return std::nullopt;
    const QByteArray prefix = name.toUtf8() + ": ";
    const QByteArray& contents = *file;
    for (qsizetype start = 0; start < contents.size();) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        // A line with a CRLF ending loses its "\r", so "hw.nperflevels: 2\r" still gives "2".
        QByteArrayView line = QByteArrayView(contents).sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(prefix))
            return line.sliced(prefix.size()).toByteArray();
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::int32_t> KernelNames::int32(const QString& name) const
{
    const auto text = value(name);
    if (!text)
        return std::nullopt;
    return SystemFile::decimal<std::int32_t>(*text);
}

std::optional<QByteArray> KernelNames::bytes(const QString& name) const
{
    auto text = value(name);
    if (text)
        text->append('\0');
    return text;
}

} // namespace quillmere
