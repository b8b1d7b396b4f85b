/*
 * Decodes SMC value bytes into a double by matching the four-character type code against the four
 * codes it knows, each packed with its first character in the top byte.
 */
#include "QuillmereHardware/SMCValue.h"

#include <bit>
#include <cmath>

namespace quillmere::SMCValue {
namespace {

constexpr std::uint32_t code(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16)
        | (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

constexpr std::uint32_t float32 = code("flt ");
constexpr std::uint32_t fixedPointE2 = code("fpe2");
constexpr std::uint32_t unsigned8 = code("ui8 ");
constexpr std::uint32_t unsigned16 = code("ui16");

std::uint16_t bigEndian16(std::span<const std::uint8_t> bytes)
{
    // Both bytes promote to int before the shift, so the high byte cannot overflow.
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

} // namespace

std::optional<double> decode(std::uint32_t type, std::span<const std::uint8_t> bytes)
{
    switch (type) {
    case float32: {
        if (bytes.size() < 4)
            return std::nullopt;
        // The float's bytes are taken least significant first, unlike the integer types.
        const std::uint32_t word = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8)
            | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
        const float value = std::bit_cast<float>(word);
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    }
    case fixedPointE2:
        if (bytes.size() < 2)
            return std::nullopt;
        // For example, bytes 0x1F 0x40 give 8000, and 8000 times 0.25 is 2000.
        return bigEndian16(bytes) * 0.25;
    case unsigned8:
        if (bytes.empty())
            return std::nullopt;
        return bytes[0];
    case unsigned16:
        if (bytes.size() < 2)
            return std::nullopt;
        return bigEndian16(bytes);
    default:
        return std::nullopt;
    }
}

} // namespace quillmere::SMCValue
