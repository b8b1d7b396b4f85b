/*
 * Checks that ProcNetworkInterfaces turns a fixture tree into a byte list of 160-byte records, one
 * per interface, and maps indexes back to names.
 */
#include "Platform/NetworkInterfaces/NetworkInterfaces.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// memcpy reads a field at any offset, whatever its alignment in the byte array.
template<typename Value>
Value load(const QByteArray& list, qsizetype offset)
{
    Value value {};
    std::memcpy(&value, list.constData() + offset, sizeof value);
    return value;
}

} // namespace

TEST(ProcNetworkInterfaces, EachInterfaceBecomesOneInformationMessage)
{
    const ProcNetworkInterfaces interfaces {SystemRoot(test::fixturePath("ProcNetworkInterfaces"))};
    const auto list = interfaces.interfaceList();
    ASSERT_TRUE(list.has_value());
    // Five interfaces at 160 bytes each, read back by the offsets NetworkInterfaces publishes.
    ASSERT_EQ(list->size(), 5 * 160);

    struct Expected {
        const char* name;
        std::uint16_t index;
        std::int32_t flags;
        std::uint64_t received;
        std::uint64_t sent;
    };
    const Expected expected[] = {
        {"lo", 1, 0x9, 91823310, 91823310},
        {"eth0", 2, 0x1003, 5310728421, 402911873},
        {"wlan0", 3, 0x1003, 12884901888, 1073741824}, // the name runs into the first counter
        {"utun3", 7, 0x1091, 7340032, 1048576},
        {"wg0", 0, 0, 524288, 262144}, // no files under sys/class/net
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        // Record i starts at i * 160, so the fourth, utun3, starts at 480.
        const qsizetype at = static_cast<qsizetype>(i) * 160;
        EXPECT_EQ(load<std::uint16_t>(*list, at + NetworkInterfaces::lengthOffset), 160);
        // Every record carries the same length and type byte.
        EXPECT_EQ(load<std::uint8_t>(*list, at + NetworkInterfaces::typeOffset), 18);
        EXPECT_EQ(load<std::int32_t>(*list, at + NetworkInterfaces::flagsOffset), e.flags);
        EXPECT_EQ(load<std::uint16_t>(*list, at + NetworkInterfaces::indexOffset), e.index);
        EXPECT_EQ(load<std::uint64_t>(*list, at + NetworkInterfaces::bytesInOffset), e.received);
        EXPECT_EQ(load<std::uint64_t>(*list, at + NetworkInterfaces::bytesOutOffset), e.sent);
        // wg0 has index 0, which name() never maps.
        if (e.index != 0) {
            EXPECT_EQ(interfaces.name(e.index), QString::fromLatin1(e.name));
        }
    }
    EXPECT_EQ(interfaces.name(0), std::nullopt);
    // An index no interface has gives nothing, as does 0.
    EXPECT_EQ(interfaces.name(99), std::nullopt);
    // A root without the fixture files gives no list at all.
    EXPECT_EQ(ProcNetworkInterfaces(SystemRoot("/no/such/root")).interfaceList(), std::nullopt);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
