/*
 * Answers the controller's fan keys from hwmon fan files. open lists the fans once and maps each
 * key's four-character code to the file it is read from. It then hands SMCDriver::answering a
 * function that reads that file each time the key is asked for and encodes the speed as a
 * little-endian 32-bit float.
 */
#include "Platform/Hwmon/HwmonFanController.h"

#include "Platform/Hwmon/HwmonDevices.h"

#include <QHash>

#include <algorithm>
#include <bit>

namespace quillmere {
namespace {

std::uint32_t code(const QString& key)
{
    // A key that does not make a four-character code becomes 0.
    return SMCDriver::fourCharacterCode(key).value_or(0);
}

// A speed as the controller keeps an "flt " value: a 32-bit float, least
// significant byte first.
SMCKey speed(std::int64_t rpm)
{
    // For example, 1200 rpm is 1200.0f, bits 0x44960000, stored as the bytes 00 00 96 44.
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(rpm));
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return {code(QStringLiteral("flt ")), bytes};
}

} // namespace

std::unique_ptr<SMCConnection> HwmonFanController::open(const SystemRoot& root)
{
    const std::vector<HwmonDevices::Fan> fans = HwmonDevices(root).fans();
    if (fans.empty())
        return nullptr;
    // Each speed key with the file it is read from.
    QHash<std::uint32_t, QString> files;
    for (std::size_t index = 0; index < fans.size(); ++index) {
        const QString prefix = QStringLiteral("F") + QString::number(index);
        files.insert(code(prefix + QStringLiteral("Ac")), fans[index].input);
        if (!fans[index].minimum.isEmpty())
            files.insert(code(prefix + QStringLiteral("Mn")), fans[index].minimum);
        if (!fans[index].maximum.isEmpty())
            files.insert(code(prefix + QStringLiteral("Mx")), fans[index].maximum);
    }
    const SMCKey count {code(QStringLiteral("ui8 ")),
                        QByteArray(1, static_cast<char>(std::min<std::size_t>(fans.size(), 255)))};
    return SMCDriver::answering([files, count](std::uint32_t key) -> std::optional<SMCKey> {
        if (key == code(QStringLiteral("FNum")))
            return count;
        const auto file = files.constFind(key);
        if (file == files.cend())
            return std::nullopt;
        const auto rpm = HwmonDevices::reading(*file);
        // An unreadable or negative reading means the key has no value, as if the controller
        // lacked it.
        if (!rpm || *rpm < 0)
            return std::nullopt;
        return speed(*rpm);
    });
}

} // namespace quillmere
