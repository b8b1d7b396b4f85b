/*
 * Picks a display name for the machine. On Linux it uses the firmware's name. On a Mac it uses the
 * device tree's product name, trimmed of zero bytes and spaces, or else a family name matched from
 * the model identifier's leading letters.
 */
#include "QuillmereHardware/MacName.h"

#include "QuillmereHardware/Sysctl.h"

#include "Platform/MachineFacts/LinuxMachineFacts.h"
#include "Platform/Registry/IORegistry.h"

#include <array>
#include <optional>

namespace quillmere::MacName {
namespace {

struct Family {
    const char* prefix;
    const char* name;
};

// Matched on the whole letter prefix, not its start, so "iMacPro1,1" finds "iMac Pro" even though
// "iMac" comes first.
constexpr std::array families = {
    Family {"MacBookPro", "MacBook Pro"}, Family {"MacBookAir", "MacBook Air"}, Family {"MacBook", "MacBook"},
    Family {"iMac", "iMac"},              Family {"iMacPro", "iMac Pro"},       Family {"Macmini", "Mac mini"},
    Family {"MacPro", "Mac Pro"},
};

// The device tree keeps the name as bytes ending in zero bytes.
std::optional<QString> productName(const SystemRoot& root)
{
    const auto entry = IORegistry(root).entryFromPath(QStringLiteral("IODeviceTree:/product"));
    // Anything but a property map, or a product-name that is not raw bytes, gives no name.
    if (!entry || entry->properties.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant value = entry->properties.toMap().value(QStringLiteral("product-name"));
    if (value.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    const QString decoded = QString::fromUtf8(value.toByteArray());
    qsizetype start = 0;
    qsizetype end = decoded.size();
    const auto isTrimmed = [](QChar c) { return c.isNull() || c.isSpace(); };
    // Zero bytes and whitespace are cut from both ends; a value made only of these gives no name,
    // so the model is used instead.
    while (start < end && isTrimmed(decoded.at(start)))
        ++start;
    while (end > start && isTrimmed(decoded.at(end - 1)))
        --end;
    if (start == end)
        return std::nullopt;
    return decoded.mid(start, end - start);
}

} // namespace

QString current(const SystemRoot& root)
{
    if (!root.isMac())
        return LinuxMachineFacts(root).name().value_or(QStringLiteral("Linux"));
    if (auto name = productName(root))
        return *name;
    // Without hw.model, the empty string reaches family() and yields "Mac".
    return family(Sysctl(root).string(QStringLiteral("hw.model")).value_or(QString()));
}

QString family(const QString& model)
{
    qsizetype letters = 0;
    // "Macmini9,1" stops at the digit, giving "Macmini" and so "Mac mini".
    while (letters < model.size() && model.at(letters).isLetter())
        ++letters;
    const QString prefix = model.left(letters);
    for (const Family& each : families) {
        if (prefix == QLatin1String(each.prefix))
            return QString::fromLatin1(each.name);
    }
    return QStringLiteral("Mac");
}

} // namespace quillmere::MacName
